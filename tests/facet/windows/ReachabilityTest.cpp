// Keeping windows reachable on the screens, and placing a normal rectangle found off screen.
#include "WindowTestSupport.h"

#include "facet/window/WindowReachability.h"

using namespace Kelo::Facet;
using namespace Kelo::Facet::DETAIL;
using namespace WindowTests;

namespace {
Screen screen(Rect monitor, Rect work)
{
  return {monitor, work, false, true};
}

const std::vector<Screen> kOneScreen = {screen({0, 0, 1920, 1080}, {0, 0, 1920, 1040})};
const std::vector<Screen> kSideBySide = {screen({0, 0, 1920, 1080}, {0, 0, 1920, 1040}),
                                         screen({1920, 0, 3200, 1024}, {1920, 0, 3200, 1024})};

struct tReachCase {
  const char* name;
  Point position;
  int32_t width;
  Point expected;
};

const tReachCase kReachCases[] = {
    {"InsideStays", {100, 100}, 631, {100, 100}},
    {"HundredPixelsOnTheLeftEdgeBecomeTwoHundredFifty", {-531, 100}, 631, {-381, 100}},
    {"PastTheRightEdge", {1800, 100}, 631, {1670, 100}},
    {"AboveTheTop", {100, -40}, 631, {100, 0}},
    {"BelowTheBottom", {100, 1030}, 631, {100, 990}},
    {"CornerCorrectsBothWays", {-700, -20}, 631, {-381, 0}},
};

class ReachabilityTest : public testing::TestWithParam<tReachCase> {};
} // namespace

TEST_P(ReachabilityTest, KeepsTwoHundredFiftyPixelsOnTheWorkArea)
{
  const auto& c = GetParam();
  EXPECT_EQ(makeReachable(c.position, c.width, kOneScreen), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Positions, ReachabilityTest, testing::ValuesIn(kReachCases),
                         [](const testing::TestParamInfo<tReachCase>& info) { return std::string(info.param.name); });

TEST(ReachabilityOfScreens, ReachableOnTheSecondScreenStaysAndTheNearestScreenCorrects)
{
  EXPECT_EQ(makeReachable({2500, 500}, 600, kSideBySide), (Point{2500, 500}));
  // Beyond the right screen's right edge: the right screen needs the smaller correction.
  EXPECT_EQ(makeReachable({3100, 500}, 600, kSideBySide), (Point{2950, 500}));
  // A pair replaces the best only when neither correction is larger: the right screen's
  // smaller horizontal but larger vertical correction loses.
  EXPECT_EQ(makeReachable({2000, 1000}, 600, kSideBySide), (Point{1670, 990}));
}

TEST(PlacementScreen, ChoosesTheScreenByItsSpanOrTheEnds)
{
  const std::vector<Screen> stacked = {screen({0, 0, 1920, 1080}, {0, 0, 1920, 1040}),
                                       screen({0, 1080, 1920, 2160}, {0, 1080, 1920, 2160})};
  EXPECT_EQ(placementScreen({100, 100}, kSideBySide), &kSideBySide[0]);
  EXPECT_EQ(placementScreen({2000, 1050}, kSideBySide), &kSideBySide[1]); // horizontal span
  EXPECT_EQ(placementScreen({5000, 5000}, kSideBySide), &kSideBySide[1]); // beyond the last
  EXPECT_EQ(placementScreen({-100, 5000}, kSideBySide), &kSideBySide[0]);
  EXPECT_EQ(placementScreen({-500, 1500}, stacked), &stacked[1]); // vertical span
  EXPECT_EQ(placementScreen({-500, 3000}, stacked), &stacked[1]);
  EXPECT_EQ(placementScreen({0, 0}, {}), nullptr);
}

namespace {
using WindowPlacementTest = WindowTest;
}

TEST_F(WindowPlacementTest, MovingAWindowOffTheLeftEdgeKeepsItReachable)
{
  RecordingWindow window;
  ASSERT_TRUE(window.createStandalone(updaterParameters()));
  const Size outer = window.getSizePhysical(0);
  ASSERT_EQ(outer.width, 631); // the headless frame adds 2 pixels on each side
  window.movePhysical({100 - outer.width, 200}, false);
  EXPECT_EQ(window.getPositionPhysical(0), (Point{250 - outer.width, 200}));
  // The client flag moves the client area's corner.
  window.movePhysical({300, 200}, true);
  EXPECT_EQ(window.getPosition(GeometryFlag::Client), (Point{300, 200}));
  EXPECT_EQ(window.getPosition(0), (Point{298, 176}));
}

TEST_F(WindowPlacementTest, PlacementOffEveryScreenMovesToTheWorkArea)
{
  RecordingWindow window;
  ASSERT_TRUE(window.createStandalone(updaterParameters()));
  tWindowPlacement placement;
  ASSERT_TRUE(window.getPlacement(placement));
  EXPECT_EQ(placement.clientSize, (Size{627, 335}));
  placement.normalPosition = {-3000, 300};
  placement.clientSize = {-1, -1}; // not given
  window.setPlacement(placement);
  EXPECT_EQ(window.getPosition(0), (Point{0, 0}));
  EXPECT_EQ(window.getSize(GeometryFlag::Client), (Size{627, 335}));
  placement.normalPosition = {-10000, -10000}; // not given: stays
  window.setPlacement(placement);
  EXPECT_EQ(window.getPosition(0), (Point{0, 0}));
}
