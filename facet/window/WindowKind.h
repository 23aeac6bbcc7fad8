#pragma once
// The kinds of native window a facade is created as (WindowBase::create). The values are the ones
// the platform halves receive (tNativeWindowParameters::kind); each kind has a class name
// (WM_CLASS on X11) formed at Init.

namespace Kelo::Facet {

enum eWindowKind : int {
  eNormalWindow = 0,      // a top-level window with the window manager's frame
  eFramelessWindow = 1,   // a top-level window without frame (popup menus, frameless main windows)
  eChildWindow = 2,       // a native child inside its parent's client area
  ePlugInChildWindow = 3, // a native child window for a plug-in
  eOverlayWindow = 4      // a utility window that does not ask for the keyboard focus
};
constexpr int kWindowKindCount = 5;

} // namespace Kelo::Facet
