#pragma once
// How a window is shown, as the platform reports it with a new size (IWindowEvents::windowResized)
// and as the window hears it (WindowSize, tSizeData). The values are the ones those records carry.

#include <cstdint>

namespace Kelo::Facet {

enum eWindowState : int32_t { eWindowStateNormal = 0, eWindowStateMaximised = 1, eWindowStateMinimised = 2 };

} // namespace Kelo::Facet
