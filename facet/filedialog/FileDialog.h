#pragma once
// The desktop's open, save and folder dialogs. One dialog at a time, on the user-interface
// thread; while it is open the program's windows keep painting but take no input and no close
// request, as with any modal dialog.

#include "orbis/Init.h"

#include <string>
#include <vector>

namespace Kelo::Facet {

class WindowBase;

struct tFileDialogRequest {
  std::string path;        // the chosen path, set when the dialog succeeds (UTF-8)
  std::string initialPath; // a folder, or a file whose folder (and for saving, name) to start in
  // The types offered, in order; a type's patterns are "*.ext" names separated by ";", or "*".
  std::vector<Orbis::tFileTypeDescription> fileTypes = Orbis::fileTypeDescriptions();
  // In: the type selected when the dialog opens. Out (saving): the type the user chose.
  int chosenType = 0;
  bool allowNewFolder = true;
  std::string title; // UTF-8; empty for the desktop's own
};

// Modes: 0 open a file, 1 save a file, 2 choose a folder. The owner (a top-level window, or
// null) is the window the dialog belongs to. True when the user chose a path: it is in
// `request.path`; on saving, a name without an extension gets the chosen type's first one.
bool showFileDialog(tFileDialogRequest& request, int mode, WindowBase* owner);

} // namespace Kelo::Facet
