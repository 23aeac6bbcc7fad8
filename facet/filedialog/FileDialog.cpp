/*
 * Shows one platform file dialog for a request. The mode is checked, and the call is refused while
 * another platform dialog is open. The request becomes a tFileDialogQuery with an absolute start
 * path and filters from fileTypeFilters. The query runs inside a scope that marks a platform
 * dialog as open. For saving, the chosen filter is mapped back to a type index, and that type's
 * extension is added to a bare name.
 */
#include "facet/filedialog/FileDialog.h"

#include "facet/Platform.h"
#include "facet/filedialog/FileTypeFilters.h"
#include "facet/window/WindowBase.h"
#include "facet/window/WindowImpl.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Kelo::Facet {

namespace {

// The other process showing the dialog knows nothing of our working folder.
std::string absolutePath(const std::string& path)
{
  // An empty path stays empty, and a path that cannot be made absolute also becomes empty instead
  // of being passed on as relative.
  if (path.empty())
    return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? std::string() : absolute.string();
}

// Windows ignore input and close requests while the dialog is open, and take them again
// however the wait ends.
class PlatformDialogScope {
public:
  // The destructor clears the flag on every way out of the block, including an exception thrown by
  // run.
  PlatformDialogScope() { DETAIL::setPlatformDialogOpen(true); }
  ~PlatformDialogScope() { DETAIL::setPlatformDialogOpen(false); }
  PlatformDialogScope(const PlatformDialogScope&) = delete;
  PlatformDialogScope& operator=(const PlatformDialogScope&) = delete;
};

} // namespace

bool showFileDialog(tFileDialogRequest& request, int mode, WindowBase* owner)
{
  using namespace DETAIL;
  // A dialog requested while another is open is refused rather than nested.
  if (mode < eOpenFileDialog || mode > eFolderDialog || platformDialogOpen())
    return false;
  IPlatform* platform = DETAIL::platform();
  IFileDialogPlatform* dialogs = platform ? platform->fileDialogs() : nullptr;
  if (!dialogs)
    return false;

  tFileDialogQuery query;
  query.mode = mode;
  query.title = request.title;
  query.initialPath = absolutePath(request.initialPath);
  query.allowNewFolder = request.allowNewFolder;
  query.ownerHandle = owner ? owner->nativeHandle() : 0;
  // typeOfFilter[i] is the index in request.fileTypes of filter i, because types without usable
  // patterns get no filter.
  std::vector<size_t> typeOfFilter;
  if (mode != eFolderDialog) {
    query.filters = fileTypeFilters(request.fileTypes, typeOfFilter);
    const auto current = std::find(typeOfFilter.begin(), typeOfFilter.end(), size_t(request.chosenType));
    // Example: for types {A without patterns, B, C} with chosenType 2, typeOfFilter is {1, 2} and
    // currentFilter becomes 1. A negative type, or one that was dropped, leaves it at -1.
    if (request.chosenType >= 0 && current != typeOfFilter.end())
      query.currentFilter = int(current - typeOfFilter.begin());
  }

  tFileDialogAnswer answer;
  bool chosen = false;
  {
    // The scope closes right after run, so windows take input again before the answer is applied.
    PlatformDialogScope scope;
    chosen = dialogs->run(query, answer);
  }
  if (!chosen || answer.path.empty())
    return false;

  request.path = answer.path;
  if (mode == eSaveFileDialog) {
    // A chosenFilter outside the filters leaves request.chosenType as it came in.
    if (answer.chosenFilter >= 0 && size_t(answer.chosenFilter) < typeOfFilter.size())
      request.chosenType = int(typeOfFilter[size_t(answer.chosenFilter)]);
    if (request.chosenType >= 0 && size_t(request.chosenType) < request.fileTypes.size())
      request.path = withTypeExtension(request.path, request.fileTypes[size_t(request.chosenType)]);
  }
  return true;
}

} // namespace Kelo::Facet
