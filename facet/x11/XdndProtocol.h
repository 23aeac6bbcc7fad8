#pragma once
// The drag-and-drop protocol of X (XDND, version 5) as both sides use it: the version, the
// mapping between drag effects and XDND actions, and sending its client messages.

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Kelo::Facet::DETAIL {

class X11Platform;

constexpr long kXdndVersion = 5;
// Older sources and targets do not name their window in every message; they are not served.
constexpr long kXdndOldestVersion = 3;

// The action for the first effect of copy, move and link present in `effect` (None for none).
Atom xdndActionOf(X11Platform& platform, uint32_t effect);
uint32_t effectOfXdndAction(X11Platform& platform, Atom action);

void sendXdndMessage(Display* display, Window to, Atom type, long l0, long l1, long l2, long l3, long l4);

// A list of atoms from a window's property (XdndTypeList, XdndActionList), at most `limit` long.
std::vector<Atom> atomList(Display* display, Window window, Atom property, size_t limit);

} // namespace Kelo::Facet::DETAIL
