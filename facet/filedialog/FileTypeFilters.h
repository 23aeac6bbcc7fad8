#pragma once
// How file types become the dialog's type list, and the extension rule of saving.

#include "facet/filedialog/FileDialogPlatform.h"
#include "orbis/Init.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Facet::DETAIL {

// The extensions of a type's patterns ("*.wav;*.WAV" gives "wav", "WAV"); "*" (also "*.*")
// stands for every name and gives "*". Patterns of another form are passed over.
std::vector<std::string> fileTypeExtensions(std::string_view patterns);

// The type as the dialog lists it: its name followed by " (*." and its extensions joined with
// ";*." and ")", selecting "*.ext" for each extension. The every-name extension shows and selects
// as "*" (not "*.*", which here would hide names without a dot).
tFileDialogFilter fileTypeFilter(const Orbis::tFileTypeDescription& type);
// Types without a usable pattern are left out; `typeOfFilter` receives, per filter, the index
// of its type.
std::vector<tFileDialogFilter> fileTypeFilters(const std::vector<Orbis::tFileTypeDescription>& types,
                                               std::vector<size_t>& typeOfFilter);

// The saved path: unchanged when its file name has an extension (a dot) or the type has no
// extension but "*"; otherwise with the type's first extension appended.
std::string withTypeExtension(const std::string& path, const Orbis::tFileTypeDescription& type);

} // namespace Kelo::Facet::DETAIL
