/*
 * Turns the platform's monitor report into the application's screen list and the bounding
 * rectangle of all monitors. With no monitors, the desktop becomes the single screen and
 * workAreaOf derives its work area. Otherwise each monitor is copied in order, the union is grown,
 * and the list is stably sorted by top or left edge.
 */
#include "facet/window/Screen.h"

#include <algorithm>

namespace Kelo::Facet::DETAIL {

namespace {
// A taskbar spanning the full width is tested first, so one covering the whole desktop counts as
// docked top or bottom. Example: desktop 0,0,1920,1080 with taskbar 0,1040,1920,1080 spans the
// width and starts below the top, so the work area's bottom becomes 1040.
Rect workAreaOf(const tDesktop& desktop)
{
  const Rect& d = desktop.desktop;
  if (desktop.taskbar && !desktop.taskbar->isEmpty()) {
    const Rect& t = *desktop.taskbar;
    Rect work = d;
    const bool fullWidth = t.left <= d.left && t.right >= d.right;
    const bool fullHeight = t.top <= d.top && t.bottom >= d.bottom;
    if (fullWidth && t.top > d.top)
      work.bottom = std::min(work.bottom, t.top);
    else if (fullWidth)
      work.top = std::max(work.top, t.bottom);
    else if (fullHeight && t.left > d.left)
      work.right = std::min(work.right, t.left);
    else if (fullHeight)
      work.left = std::max(work.left, t.right);
    return work;
  }
  if (desktop.systemWorkArea && !desktop.systemWorkArea->isEmpty())
    return *desktop.systemWorkArea;
  return {0, 0, std::max(0, d.width() - 8), std::max(0, d.height() - 8)};
}
} // namespace

void buildScreenList(const std::vector<tMonitor>& monitors, const tDesktop& desktop, std::vector<Screen>& screens,
                     Rect& screensUnion)
{
  screens.clear();
  // Both branches below overwrite this unit rectangle, so it never reaches the caller.
  screensUnion = {0, 0, 1, 1};
  if (monitors.empty()) {
    Screen only;
    only.monitor = desktop.desktop;
    only.work = workAreaOf(desktop);
    only.valid = true;
    screens.push_back(only);
    screensUnion = only.monitor;
    return;
  }

  bool first = true;
  for (const auto& monitor : monitors) {
    screens.push_back({monitor.monitor, monitor.work, false, true});
    if (first) {
      screensUnion = monitor.monitor;
      first = false;
    } else {
      screensUnion = {
          std::min(screensUnion.left, monitor.monitor.left), std::min(screensUnion.top, monitor.monitor.top),
          std::max(screensUnion.right, monitor.monitor.right), std::max(screensUnion.bottom, monitor.monitor.bottom)};
    }
  }

  bool stacked = false;
  // A single adjacent pair in input order, whose first centre lies in the next one's horizontal
  // span, switches the whole list to top-edge order; a single screen never does.
  for (size_t i = 0; i + 1 < screens.size(); ++i) {
    const Rect& a = screens[i].monitor;
    const Rect& b = screens[i + 1].monitor;
    const int32_t centre = a.left + a.width() / 2;
    if (centre >= b.left && centre < b.right)
      stacked = true;
  }
  // Stable, so monitors with equal edges keep their input order.
  std::stable_sort(screens.begin(), screens.end(), [stacked](const Screen& a, const Screen& b) {
    return stacked ? a.monitor.top < b.monitor.top : a.monitor.left < b.monitor.left;
  });
}

} // namespace Kelo::Facet::DETAIL
