/*
 * Geometry helpers for top-level windows over a list of screens. makeReachable shifts a position
 * by the smallest correction it finds against any screen's work area, or leaves it alone when one
 * screen already accepts it. placementScreen picks a screen for a point: first by containment,
 * then by a span shared along the axis the screens are laid out on, then by which end of the list
 * the point lies beyond. Both only read the list, and its order matters because the first match
 * wins and stacking is judged between neighbours.
 */
#include "facet/window/WindowReachability.h"

#include <cstdlib>

namespace Kelo::Facet::DETAIL {

namespace {
constexpr int32_t kReachableWidth = 250;
constexpr int32_t kReachableHeight = 50;

bool contains(const Rect& r, Point p)
{
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// True when some screen's horizontal centre falls inside the next screen's x range. For example,
// 0..1920 followed by 0..1920 gives a centre of 960, which lies in [0, 1920), so the screens count
// as stacked.
bool isStacked(const std::vector<Screen>& screens)
{
  for (size_t i = 0; i + 1 < screens.size(); ++i) {
    const Rect& a = screens[i].monitor;
    const Rect& b = screens[i + 1].monitor;
    const int32_t centre = a.left + a.width() / 2;
    if (centre >= b.left && centre < b.right)
      return true;
  }
  return false;
}
} // namespace

Point makeReachable(Point position, int32_t width, const std::vector<Screen>& screens)
{
  bool found = false;
  int32_t bestH = 0, bestV = 0;
  for (const Screen& screen : screens) {
    const Rect& work = screen.work;
    int32_t h = 0;
    // Example: x = -900 and width = 1000 against work.left = 0 give -900 + 1000 - 250 = -150,
    // which is below 0, so h = 150 and 250 pixels of the width come onto the screen.
    if (position.x + width - kReachableWidth < work.left)
      h = work.left - (position.x + width - kReachableWidth);
    else if (position.x > work.right - kReachableWidth)
      h = work.right - kReachableWidth - position.x;
    int32_t v = 0;
    if (position.y < work.top)
      v = work.top - position.y;
    else if (position.y > work.bottom - kReachableHeight)
      v = work.bottom - kReachableHeight - position.y;
    // A single screen needing no correction ends the search at once, whatever later screens would
    // say.
    if (h == 0 && v == 0)
      return position;
    if (!found || (std::abs(h) <= std::abs(bestH) && std::abs(v) <= std::abs(bestV))) {
      found = true;
      bestH = h;
      bestV = v;
    }
  }
  return {position.x + bestH, position.y + bestV};
}

const Screen* placementScreen(Point point, const std::vector<Screen>& screens)
{
  if (screens.empty())
    return nullptr;
  for (const Screen& screen : screens)
    if (contains(screen.monitor, point))
      return &screen;
  const bool stacked = isStacked(screens);
  for (const Screen& screen : screens) {
    const Rect& m = screen.monitor;
    if (stacked ? (point.y >= m.top && point.y < m.bottom) : (point.x >= m.left && point.x < m.right))
      return &screen;
  }
  // Reached only when no monitor shares the point's span. A point past the last screen's far edge
  // takes the last screen; a point before the first or in a gap between screens takes the first.
  const Rect& last = screens.back().monitor;
  if (stacked ? point.y >= last.bottom : point.x >= last.right)
    return &screens.back();
  return &screens.front();
}

} // namespace Kelo::Facet::DETAIL
