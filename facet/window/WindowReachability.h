#pragma once
// Keeping top-level windows where the user can reach them.

#include "facet/window/Screen.h"
#include "facet/window/WindowGeometry.h"

#include <vector>

namespace Kelo::Facet::DETAIL {

// Moves a top-level position (x, y) of a window of width w so that at least 250 pixels of its
// width and its top edge (50 pixels above the bottom) lie on the work area of some screen. A
// position that is reachable on one screen stays; otherwise the correction of the screen with
// the smallest horizontal correction is applied (a pair replaces the best one only when neither
// of its corrections is larger).
Point makeReachable(Point position, int32_t width, const std::vector<Screen>& screens);

// The screen used to place a normal rectangle whose corners are off every screen: the screen
// containing the point; else, for stacked screens, the first whose vertical span contains its
// y, otherwise the first whose horizontal span contains its x; else the last screen when the
// point lies beyond the far edge of the last screen, the first in all other cases. Null for an
// empty list.
const Screen* placementScreen(Point point, const std::vector<Screen>& screens);

} // namespace Kelo::Facet::DETAIL
