#pragma once
// The file-dialog half of the platform contract. The portable side turns a request into a query
// (filters already built, the initial path made absolute) and applies the save rules to the
// answer; the platform only shows the dialog and reports what the user chose.

#include <cstdint>
#include <string>
#include <vector>

namespace Kelo::Facet::DETAIL {

enum eFileDialogMode : int { eOpenFileDialog = 0, eSaveFileDialog = 1, eFolderDialog = 2 };

// One entry of the dialog's type list: the text shown and the name patterns it selects.
struct tFileDialogFilter {
  std::string label;              // "WAV Files (*.wav;*.WAV)"
  std::vector<std::string> globs; // "*.wav", "*.WAV"
  bool operator==(const tFileDialogFilter&) const = default;
};

struct tFileDialogQuery {
  int mode = eOpenFileDialog;
  std::string title;       // UTF-8
  std::string initialPath; // absolute, or empty for none
  std::vector<tFileDialogFilter> filters;
  int currentFilter = -1; // index into filters, -1 for none
  bool allowNewFolder = true;
  uintptr_t ownerHandle = 0; // the owner's native window, 0 for none
};

struct tFileDialogAnswer {
  std::string path;      // absolute, UTF-8
  int chosenFilter = -1; // index into the query's filters, -1 when the dialog did not say
};

class IFileDialogPlatform {
public:
  virtual ~IFileDialogPlatform() = default;
  // Shows the dialog and waits, handling display events meanwhile, until the user answers. True
  // with the answer when the user chose a path; false when the user cancelled, no dialog could
  // be shown, or nothing answered within the platform's limits. Never waits without a limit.
  virtual bool run(const tFileDialogQuery& query, tFileDialogAnswer& answer) = 0;
};

} // namespace Kelo::Facet::DETAIL
