#pragma once
// How Facet's own dialogs (the message box) look and whom they belong to. By default they use
// Facet's dialog font and plain greys; a program hands them its window's font and colours, so
// that a question looks like part of the window that asks it, and names that window.

#include <cstdint>
#include <string>

namespace Kelo::Facet {

class WindowBase;

struct tDialogLook {
  std::string fontResource; // the program's "TTFd" resource; empty: Facet's dialog font
  uint32_t fontSize = 13;
  uint32_t background = 0xFFF0F0F0; // 0xAARRGGBB, opaque
  uint32_t text = 0xFF000000;
  uint32_t buttonFace = 0xFFE1E1E1;
  uint32_t buttonBorder = 0xFFADADAD;
  uint32_t buttonText = 0xFF000000;
  uint32_t focus = 0xFF0078D7; // the focused button's ring
};

// Set on the user-interface thread, before the first dialog; read when a dialog opens.
void setDialogLook(const tDialogLook& look);
const tDialogLook& dialogLook();

// The window a dialog belongs to when no modal window runs (null: the application's main
// window). The program clears it before the window goes.
void setDialogOwner(WindowBase* window);
WindowBase* dialogOwner();

} // namespace Kelo::Facet
