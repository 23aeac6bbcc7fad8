#pragma once
// The screens of the desktop, as the application lists them.

#include "facet/geometry/Rect.h"

#include <optional>
#include <vector>

namespace Kelo::Facet {

struct Screen {
  Rect monitor;
  Rect work;
  bool primaryUnused = false; // always false; nothing reads it
  bool valid = false;         // true for listed screens; false for a lookup that found none
};

namespace DETAIL {

// What the platform reports of one monitor.
struct tMonitor {
  Rect monitor;
  Rect work;
};

// What the platform reports of the desktop when it lists no monitor, in order of preference for
// the work area: a taskbar (dock) to cut from the desktop, else the system's work area.
struct tDesktop {
  Rect desktop;
  std::optional<Rect> taskbar;
  std::optional<Rect> systemWorkArea;
};

// Builds the screen list and the union of all monitor rectangles. Monitors stacked above each
// other (a monitor's horizontal centre within the next one's span) are sorted by top edge,
// others by left edge. Without monitors the desktop is the one screen, its work area cut by
// the taskbar on the side the taskbar is docked to.
void buildScreenList(const std::vector<tMonitor>& monitors, const tDesktop& desktop, std::vector<Screen>& screens,
                     Rect& screensUnion);

} // namespace DETAIL
} // namespace Kelo::Facet
