// Paint events and presentation: the dirty rectangle reaches the window's owner, present copies
// exactly that part of the picture, and pictures at another scale are stretched.
#include "WindowTestSupport.h"

#include "facet/Platform.h"
#include "facet/draw/DeviceContext.h"
#include "facet/draw/DeviceContextImpl.h"
#include "facet/draw/PictureDC.h"
#include "facet/geometry/Region.h"
#include "facet/picture/Picture.h"

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {
using PresentTest = WindowTest;

// A picture whose every pixel tells its position: 0xFF, x, y, 0x5A.
void fillWithPositions(Picture& picture)
{
  // Red holds x and green y, both cut to 8 bits, so x 300 is stored as 0x2C.
  for (uint32_t y = 0; y < picture.height(); ++y)
    for (uint32_t x = 0; x < picture.width(); ++x)
      picture.row(y)[x] = 0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | 0x5A;
}
} // namespace

TEST_F(PresentTest, PaintPresentsOnlyTheDirtyRectangle)
{
  RecordingWindow window;
  Picture canvas;
  // The same size as the client area, so the first paint covers it exactly.
  ASSERT_TRUE(canvas.allocate(627, 335));
  fillWithPositions(canvas);
  window.handler = [&](uint32_t type, void* data) {
    if (type != EventType::WindowPaint)
      return false;
    static_cast<tPaintData*>(data)->context->present(canvas);
    return true;
  };
  createShown(window);
  // Showing exposes everything.
  ASSERT_EQ(window.ofType(EventType::WindowPaint).size(), 1u);
  EXPECT_EQ(window.ofType(EventType::WindowPaint)[0].dirty, (Rect{0, 0, 627, 335}));
  const Picture& screen = headless(window)->screen();
  EXPECT_EQ(screen.pixel(626, 334), canvas.pixel(626, 334));

  canvas.fill(0xFF102030);
  window.invalidate({40, 50, 80, 90});
  // Delivers the paint that the invalidation queued.
  DETAIL::platform()->processEvents();
  ASSERT_EQ(window.ofType(EventType::WindowPaint).size(), 2u);
  EXPECT_EQ(window.ofType(EventType::WindowPaint)[1].dirty, (Rect{40, 50, 80, 90}));
  for (uint32_t y = 0; y < screen.height(); ++y) {
    for (uint32_t x = 0; x < screen.width(); ++x) {
      const bool inside = x >= 40 && x < 80 && y >= 50 && y < 90;
      // Inside the exclusive rectangle the new fill shows. Everywhere else the first paint's
      // position pattern is left untouched.
      const uint32_t expected = inside ? 0xFF102030u : 0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | 0x5A;
      ASSERT_EQ(screen.pixel(x, y), expected) << x << ", " << y;
    }
  }
}

TEST_F(PresentTest, InvalidationsBeforeThePaintAreJoined)
{
  RecordingWindow window;
  createShown(window);
  window.clear();
  window.invalidate({10, 10, 20, 20});
  window.invalidate({30, 5, 40, 15});
  window.updateNow();
  const auto paints = window.ofType(EventType::WindowPaint);
  ASSERT_EQ(paints.size(), 1u);
  // The joined rectangle takes the smallest left and top (10, 5) and the largest right and bottom
  // (40, 20).
  EXPECT_EQ(paints[0].dirty, (Rect{10, 5, 40, 20}));
}

TEST_F(PresentTest, InvalidateRegionCoversEveryRectangle)
{
  RecordingWindow window;
  createShown(window);
  window.clear();
  // An empty region queues no paint, so updateNow sends nothing.
  window.invalidateRegion(Region());
  window.updateNow();
  EXPECT_TRUE(window.ofType(EventType::WindowPaint).empty()) << "an empty region invalidates nothing";

  Region region;
  region.add({10, 10, 20, 20});
  region.add({30, 5, 40, 15});
  window.invalidateRegion(region);
  window.updateNow();
  const auto paints = window.ofType(EventType::WindowPaint);
  ASSERT_EQ(paints.size(), 1u);
  // The region's two rectangles reach the paint as their bounding rectangle, as with two
  // invalidations.
  EXPECT_EQ(paints[0].dirty, (Rect{10, 5, 40, 20}));
}

TEST_F(PresentTest, PresentOutsideAPaintDoesNothing)
{
  DeviceContextImpl context(nullptr);
  Picture picture;
  ASSERT_TRUE(picture.allocate(4, 4));
  picture.fill(0xFFFFFFFF);
  context.present(picture); // no window and not painting: must not touch anything
  EXPECT_FALSE(context.painting());

  PictureDC target(4, 4);
  // After endPaint the context is no longer painting, so present leaves the zero-filled target as
  // it was.
  target.endPaint();
  target.present(picture);
  EXPECT_EQ(target.picture().pixel(0, 0), 0u);
}

TEST_F(PresentTest, PictureAtTwiceTheScaleIsStretchedToHalfItsSize)
{
  Picture picture;
  ASSERT_TRUE(picture.allocate(200, 100));
  // Columns alternate between two greys, rows keep them: each 2 x 2 block averages to one grey.
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 200; ++x)
      picture.row(y)[x] = (x % 2 == 0) ? 0xFF202020 : 0xFF404040;
  picture.row(0)[0] = 0xFFFF0000; // the top-left block turns reddish
  PictureDC target(100, 50, 2.0f);
  target.present(picture);
  const Picture& shown = target.picture();
  ASSERT_EQ(shown.width(), 100u);
  ASSERT_EQ(shown.height(), 50u);
  // Each 2 x 2 block holds two 0x20 and two 0x40 pixels, which average to 0x30.
  EXPECT_EQ(shown.pixel(99, 49), 0xFF303030u);
  EXPECT_EQ(shown.pixel(50, 20), 0xFF303030u);
  // (0xFF + 0x40 + 0x20 + 0x40) / 4 rounded for red; (0 + 0x40 + 0x20 + 0x40) / 4 for the others.
  EXPECT_EQ(shown.pixel(0, 0), 0xFF682828u);
}

TEST_F(PresentTest, StretchedDirtyRectangleTakesTheMatchingPictureArea)
{
  Picture picture;
  ASSERT_TRUE(picture.allocate(200, 100));
  fillWithPositions(picture);
  struct TestDC : DeviceContextImpl {
    TestDC() : DeviceContextImpl(nullptr) {}
    Rect source;
    Point at;
    Picture copy;
    void output(const Picture& p, const Rect& s, int32_t x, int32_t y) override
    {
      source = s;
      at = {x, y};
      copy.allocate(p.width(), p.height(), true);
      std::copy(p.pixels(), p.pixels() + size_t(p.width()) * p.height(), copy.pixels());
    }
  } context;
  // A 20 x 5 dirty rectangle at (10, 20), painted at scale 2.
  context.beginPaint({10, 20, 30, 25}, 2.0f, 1.0f);
  context.present(picture);
  EXPECT_EQ(context.at, (Point{10, 20}));
  // The stretched copy is 20 x 5 and goes out whole, drawn at the dirty rectangle's corner.
  EXPECT_EQ(context.source, (Rect{0, 0, 20, 5}));
  // Device pixel (10, 20) comes from picture pixels (20..21, 40..41).
  EXPECT_EQ((context.copy.pixel(0, 0) >> 16) & 0xFF, 21u); // (20 + 21 + 20 + 21) / 4 rounded
  // Green holds y: (40 + 40 + 41 + 41) / 4 is 40.5, which rounds to 41.
  EXPECT_EQ((context.copy.pixel(0, 0) >> 8) & 0xFF, 41u);
}
