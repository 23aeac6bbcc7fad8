#pragma once
// What the X11 window tests do outside the windows under test: a person's input through
// xdotool, a look at the pointer grab, and a file list to drag.

#include "facet/clipboard/DirectDataObject.h"

#include <memory>
#include <string>
#include <vector>

namespace WindowTests {

// Runs `xdotool <arguments>`; a failure is a test failure (from any thread).
void xdotool(const std::string& arguments);

// Whether some client holds the pointer grab, asked on a connection of its own.
bool pointerGrabbed();

// The hand of a person dragging: waits (up to 5 s) until a drag holds the pointer, then moves it
// to (x, y) and, after a pause, 5 pixels further, so the window there hears a move over itself.
void dragPointerTo(int x, int y);

// Drag data holding these paths as a file list.
std::shared_ptr<Kelo::Facet::DETAIL::DirectDataObject> fileList(const std::vector<std::string>& paths);

} // namespace WindowTests
