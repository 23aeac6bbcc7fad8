// The region the widget tree collects damage in.
#include "facet/geometry/Region.h"

#include <gtest/gtest.h>

using Kelo::Facet::Rect;
using Kelo::Facet::Region;

namespace {

TEST(Region, CoveredRectanglesAreNotKeptTwice)
{
  Region region;
  region.add({10, 10, 20, 20});
  region.add({12, 12, 18, 18}); // inside the first
  // A zero-width rectangle is ignored.
  region.add({0, 0, 0, 5});     // empty
  EXPECT_EQ(region.rects(), (std::vector<Rect>{{10, 10, 20, 20}}));
  // A rectangle that covers a stored piece replaces it.
  region.add({0, 0, 30, 30}); // covers the first
  EXPECT_EQ(region.rects(), (std::vector<Rect>{{0, 0, 30, 30}}));
  region.add({40, 0, 50, 10});
  EXPECT_EQ(region.bounds(), (Rect{0, 0, 50, 30}));
  EXPECT_TRUE(region.intersects({29, 29, 45, 45}));
  // (31, 11)–(39, 29) falls in the gap between (0, 0, 30, 30) and (40, 0, 50, 10), so the test is
  // done against the pieces, not the bounds.
  EXPECT_FALSE(region.intersects({31, 11, 39, 29})) << "inside the bounds but in neither piece";
  EXPECT_TRUE(region.contains(45, 5));
  EXPECT_FALSE(region.contains(35, 5));
}

TEST(Region, TooManyPiecesBecomeTheBoundingBox)
{
  Region region;
  // Pieces 5 wide placed every 10 pixels along x, exactly filling the list.
  for (int i = 0; i < int(Region::kMaxRects); ++i)
    region.add(Rect::fromSize(i * 10, 0, 5, 5));
  EXPECT_TRUE(region.hasList());
  EXPECT_EQ(region.rects().size(), Region::kMaxRects);
  // One more piece collapses the list into its bounding box; the last list piece ends at x 155.
  region.add({0, 100, 5, 105});
  EXPECT_FALSE(region.hasList());
  EXPECT_EQ(region.rects(), (std::vector<Rect>{{0, 0, 155, 105}}));
  // Once collapsed, each add only grows the single box.
  region.add({200, 200, 210, 210});
  EXPECT_EQ(region.rects(), (std::vector<Rect>{{0, 0, 210, 210}}));
}

TEST(Region, IntersectTrimsAndDropsPieces)
{
  Region region;
  region.add({0, 0, 10, 10});
  region.add({50, 50, 60, 60});
  // The first piece is trimmed to the overlap, and the second, lying wholly outside, is dropped.
  region.intersect({5, 5, 40, 40});
  EXPECT_EQ(region.rects(), (std::vector<Rect>{{5, 5, 10, 10}}));
  EXPECT_EQ(region.bounds(), (Rect{5, 5, 10, 10}));
  region.intersect({20, 20, 30, 30});
  EXPECT_TRUE(region.isEmpty());
  EXPECT_EQ(region.bounds(), Rect{});
}

TEST(Region, TranslatedAdd)
{
  Region local;
  local.add({0, 0, 4, 4});
  Region pane;
  // Each piece of the local region is shifted by (10, 20) before being added.
  pane.addTranslated(local, 10, 20);
  EXPECT_EQ(pane.rects(), (std::vector<Rect>{{10, 20, 14, 24}}));
}

} // namespace
