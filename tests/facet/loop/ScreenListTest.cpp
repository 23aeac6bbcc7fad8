/*
 * Checks buildScreenList, which turns a list of monitors, or a desktop description when that list
 * is empty, into screens sorted by position. It also returns the rectangle that spans them all.
 */
#include "facet/window/Screen.h"

#include <gtest/gtest.h>

using namespace Kelo::Facet;
using namespace Kelo::Facet::DETAIL;

TEST(ScreenList, SideBySideSortsByLeftAndStackedByTop)
{
  std::vector<Screen> screens;
  Rect all;
  const tMonitor right{{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}};
  const tMonitor left{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
  // The monitors arrive right first. The result is sorted by left edge, and the union runs from 0
  // to 3840 across.
  buildScreenList({right, left}, {}, screens, all);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].monitor, left.monitor);
  EXPECT_EQ(screens[1].work, right.work);
  EXPECT_TRUE(screens[0].valid);
  EXPECT_FALSE(screens[0].primaryUnused);
  EXPECT_EQ(all, (Rect{0, 0, 3840, 1080}));

  const tMonitor lower{{0, 1080, 1920, 2160}, {0, 1080, 1920, 2160}};
  const tMonitor upper{{200, 0, 1800, 1080}, {200, 0, 1800, 1080}};
  // Stacked monitors sort by top edge, so upper, starting at 0, comes first even though its left
  // edge is 200.
  buildScreenList({lower, upper}, {}, screens, all);
  EXPECT_EQ(screens[0].monitor, upper.monitor);
  EXPECT_EQ(screens[1].monitor, lower.monitor);
  EXPECT_EQ(all, (Rect{0, 0, 1920, 2160}));
}

TEST(ScreenList, WithoutMonitorsTheDesktopIsCutByTheTaskbar)
{
  struct tCase {
    const char* name;
    tDesktop desktop;
    Rect expectedWork;
  };
  const Rect d{0, 0, 1280, 1024};
  // Rects are left, top, right, bottom. A taskbar cuts the desktop at the edge it touches, and a
  // known system work area is used as given. With neither, the work area is the desktop less 8 at
  // its right and bottom, so 1280 x 1024 becomes 1272 x 1016.
  const tCase cases[] = {
      {"bottom", {d, Rect{0, 984, 1280, 1024}, std::nullopt}, {0, 0, 1280, 984}},
      {"top", {d, Rect{0, 0, 1280, 30}, std::nullopt}, {0, 30, 1280, 1024}},
      {"left", {d, Rect{0, 0, 60, 1024}, std::nullopt}, {60, 0, 1280, 1024}},
      {"right", {d, Rect{1220, 0, 1280, 1024}, std::nullopt}, {0, 0, 1220, 1024}},
      {"system work area", {d, std::nullopt, Rect{0, 0, 1200, 1000}}, {0, 0, 1200, 1000}},
      {"nothing known", {d, std::nullopt, std::nullopt}, {0, 0, 1272, 1016}},
  };
  for (const auto& c : cases) {
    std::vector<Screen> screens;
    Rect all;
    buildScreenList({}, c.desktop, screens, all);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].monitor, d) << c.name;
    EXPECT_EQ(screens[0].work, c.expectedWork) << c.name;
    EXPECT_EQ(all, d) << c.name;
  }
}
