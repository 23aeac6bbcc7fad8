// The canvas: logical coordinates scaled edge by edge, reallocation on size and scale changes,
// clipping of every operation, pictures at a point and through references.
#include "TestPictures.h"

#include "facet/picture/Picture.h"
#include "trellis/LazyPicture.h"
#include "trellis/paint/BackgroundDrawingCanvas.h"

#include <gtest/gtest.h>

namespace Kelo::Trellis {
namespace {

using Facet::Rect;
using Facet::Test::makePicture;
using Facet::Test::pictureOf;

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

// Every pixel equal to `inside` within the rectangle and to `outside` elsewhere.
::testing::AssertionResult onlyRectHas(const Facet::Picture& picture, const Rect& rect, uint32_t inside,
                                       uint32_t outside)
{
  // Rect is half-open: right and bottom are outside. Called with {}, the tests expect the whole
  // picture to equal `outside`. The scan reports only the first differing pixel, in hex.
  for (uint32_t y = 0; y < picture.height(); ++y)
    for (uint32_t x = 0; x < picture.width(); ++x) {
      const bool in = static_cast<int32_t>(x) >= rect.left && static_cast<int32_t>(x) < rect.right &&
                      static_cast<int32_t>(y) >= rect.top && static_cast<int32_t>(y) < rect.bottom;
      if (picture.pixel(x, y) != (in ? inside : outside))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is 0x" << std::hex << picture.pixel(x, y);
    }
  return ::testing::AssertionSuccess();
}

// A logical rectangle filled at a scale and origin, and the device rectangle that must then hold
// exactly the fill colour, with 0 everywhere else.
struct tScaledFill {
  float scale;
  CanvasPoint origin;
  Rect logical;
  Rect device;
};

class ScaledFillTest : public ::testing::TestWithParam<tScaledFill> {};

TEST_P(ScaledFillTest, EachEdgeIsScaledAndRoundedOnItsOwn)
{
  const tScaledFill& c = GetParam();
  BackgroundDrawingCanvas canvas;
  canvas.setScale(c.scale);
  // The size is set after the scale, so the picture is allocated at the scale being tested.
  canvas.setSize({12, 12});
  canvas.setOrigin(c.origin);
  canvas.fillRect(c.logical, kRed);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), c.device, kRed, 0));
}

// Halves round away from zero, and the origin and each edge are rounded separately before they are
// added. In the origin case the right edge is round(4.5) + round(1.5) = 5 + 2 = 7, whereas
// rounding (3 + 1)·1.5 = 6 would give 6.
INSTANTIATE_TEST_SUITE_P(Cases, ScaledFillTest,
                         ::testing::Values(tScaledFill{2.0f, {0, 0}, {1, 1, 3, 3}, {2, 2, 6, 6}},
                                           tScaledFill{1.5f, {0, 0}, {1, 1, 2, 3}, {2, 2, 3, 5}}, // 1.5 → 2, 4.5 → 5
                                           tScaledFill{1.25f, {0, 0}, {1, 1, 3, 3}, {1, 1, 4, 4}}, // 1.25 → 1, 3.75 → 4
                                           tScaledFill{
                                               1.5f, {3, 3}, {-1, -1, 1, 1}, {3, 3, 7, 7}}, // origin 4.5 → 5; −1.5 → −2
                                           tScaledFill{1.0f, {2, 1}, {0, 0, 2, 2}, {2, 1, 4, 3}}));

// A logical point becomes a single device pixel at its rounded position, 1.5 → 2, not a 1.5-wide
// square.
TEST(CanvasTest, APointAtScaleOneAndAHalfLandsOnTheRoundedPixel)
{
  BackgroundDrawingCanvas canvas;
  canvas.setScale(1.5f);
  canvas.setSize({4, 4});
  canvas.blendPixel({1, 1}, kRed);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {2, 2, 3, 3}, kRed, 0));
}

// Only the pixel inside the 2 × 2 clip is drawn; the one at (3, 3) is dropped without error.
TEST(CanvasTest, BlendPixelOutsideTheClipDrawsNothing)
{
  BackgroundDrawingCanvas canvas;
  canvas.setSize({4, 4});
  canvas.setClip({0, 0, 2, 2});
  canvas.blendPixel({3, 3}, kRed);
  canvas.blendPixel({1, 1}, kRed);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {1, 1, 2, 2}, kRed, 0));
}

TEST(CanvasTest, SizeAndScaleChangesReallocateAndClear)
{
  BackgroundDrawingCanvas canvas;
  canvas.setSize({5, 3});
  EXPECT_EQ(canvas.getPicture().width(), 5u);
  EXPECT_EQ(canvas.getPicture().height(), 3u);
  canvas.fill(kBlue);

  // The same size and the same scale keep what was drawn.
  canvas.setSize({5, 3});
  canvas.setScale(1.0f);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {}, 0, kBlue));

  canvas.setScale(1.5f);
  EXPECT_EQ(canvas.getPicture().width(), 8u);  // 7.5 → 8
  EXPECT_EQ(canvas.getPicture().height(), 5u); // 4.5 → 5
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {}, 0, 0));

  canvas.fill(kBlue);
  // Changing the size at scale 1.5 reallocates to 3 × 3 (2·1.5) and clears the blue fill.
  canvas.setSize({2, 2});
  EXPECT_EQ(canvas.getPicture().width(), 3u);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {}, 0, 0));
}

TEST(CanvasTest, OriginIsKeptInDevicePixelsAndAnsweredLogically)
{
  BackgroundDrawingCanvas canvas;
  canvas.setScale(1.5f);
  canvas.setSize({10, 10});
  // Both coordinates are multiplied by 1.5 and rounded when stored, so getOrigin can only answer
  // the value divided back and truncated.
  canvas.setOrigin({3, 5});
  EXPECT_EQ(canvas.getPicture().originX(), 5);        // 4.5 → 5
  EXPECT_EQ(canvas.getPicture().originY(), 8);        // 7.5 → 8
  EXPECT_EQ(canvas.getOrigin(), (CanvasPoint{3, 5})); // 5 ÷ 1.5 → 3, 8 ÷ 1.5 → 5
  canvas.resetOrigin();
  EXPECT_EQ(canvas.getOrigin(), (CanvasPoint{0, 0}));
  EXPECT_EQ(canvas.getPicture().originX(), 0);
}

// Drawing starts at the base origin {2, 1} given to the constructor. At scale 2 the logical square
// 0..1 becomes device 0..2, shifted by the base origin to {2, 1, 4, 3}, while the 6-pixel-wide
// picture keeps its size.
TEST(CanvasTest, ACanvasOverAForeignPictureDrawsFromItsBaseOrigin)
{
  auto picture = makePicture(6, 6, 0);
  BackgroundDrawingCanvas canvas(*picture, {2, 1});
  canvas.setSize({20, 20}); // not its picture to reallocate
  canvas.setScale(2.0f);
  EXPECT_EQ(picture->width(), 6u);
  canvas.fillRect({0, 0, 1, 1}, kRed);
  EXPECT_TRUE(onlyRectHas(*picture, {2, 1, 4, 3}, kRed, 0));
}

// Only the three colour bytes are flipped and alpha is kept: 0x10 → 0xEF, 0x20 → 0xDF, 0x30 →
// 0xCF. Inverting the whole picture a second time restores pixels 1 and 2, which shows that
// inverting twice gives the original.
TEST(CanvasTest, InvertRectFlipsColourChannelsInsideTheClipOnly)
{
  BackgroundDrawingCanvas canvas;
  canvas.setSize({4, 1});
  canvas.fill(0x80102030);
  canvas.setClip({1, 0, 3, 1});
  canvas.invertRect({0, 0, 4, 1});
  const auto& picture = canvas.getPicture();
  EXPECT_EQ(picture.pixel(0, 0), 0x80102030u);
  EXPECT_EQ(picture.pixel(1, 0), 0x80EFDFCFu);
  EXPECT_EQ(picture.pixel(2, 0), 0x80EFDFCFu);
  EXPECT_EQ(picture.pixel(3, 0), 0x80102030u);

  canvas.clearClip();
  canvas.invertRect({-5, -5, 50, 50}); // trimmed to the picture
  EXPECT_EQ(picture.pixel(0, 0), 0x80EFDFCFu);
  EXPECT_EQ(picture.pixel(1, 0), 0x80102030u);
}

// A transparent value replaces the blue instead of blending, and the logical {1, 1, 2, 2} becomes
// device {2, 2, 4, 4} at scale 2.
TEST(CanvasTest, ClearRectWritesWithoutBlendingAndScales)
{
  BackgroundDrawingCanvas canvas;
  canvas.setScale(2.0f);
  canvas.setSize({3, 3});
  canvas.fill(kBlue);
  canvas.clearRect({1, 1, 2, 2}, 0x00000000);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {2, 2, 4, 4}, 0, kBlue));
}

// Two stacked 3 × 2 frames with distinct pixels.
std::shared_ptr<const Facet::Picture> twoFrames()
{
  // Rows 0 and 1 are frame 0 and rows 2 and 3 are frame 1; frame 1 values are 0x10 higher, so a
  // pixel shows which frame it came from.
  auto picture = pictureOf({{0xFF000001, 0xFF000002, 0xFF000003},
                            {0xFF000004, 0xFF000005, 0xFF000006},
                            {0xFF000011, 0xFF000012, 0xFF000013},
                            {0xFF000014, 0xFF000015, 0xFF000016}});
  picture->setFrameCount(2);
  return picture;
}

TEST(CanvasTest, PictureAtAPointTakesItsFrameAndPartWithinIt)
{
  BackgroundDrawingCanvas canvas;
  canvas.setSize({6, 4});
  const Rect part{1, 1, 3, 2};
  // The part {1, 1, 3, 2} inside frame 1 is that frame's row 1, columns 1 and 2, holding 0x…15 and
  // 0x…16; these land at (2, 1) and (3, 1).
  canvas.drawPicture(CanvasPoint{2, 1}, twoFrames(), 9, &part, false); // frame limited to 1
  const auto& picture = canvas.getPicture();
  EXPECT_EQ(picture.pixel(2, 1), 0xFF000015u);
  EXPECT_EQ(picture.pixel(3, 1), 0xFF000016u);
  EXPECT_EQ(picture.pixel(4, 1), 0u);
  EXPECT_EQ(picture.pixel(2, 2), 0u);

  canvas.fill(0);
  // Without a part the whole of frame 0 is drawn: pixel (2, 1) is row 1, column 2 of that frame,
  // 0x…06.
  canvas.drawPicture(CanvasPoint{0, 0}, twoFrames(), 0, nullptr, false);
  EXPECT_EQ(picture.pixel(2, 1), 0xFF000006u);
  EXPECT_EQ(picture.pixel(0, 2), 0u); // only the frame, not the picture

  // Columns 3 to 5 lie beyond the three-column frame, so the part selects nothing and nothing is
  // drawn.
  const Rect beyond{3, 0, 5, 1};
  canvas.fill(0);
  canvas.drawPicture(CanvasPoint{0, 0}, twoFrames(), 0, &beyond, false);
  EXPECT_TRUE(onlyRectHas(picture, {}, 0, 0));
}

TEST(CanvasTest, BlendTakesTheDestinationAlphaIntoAccount)
{
  auto translucent = makePicture(1, 1, 0x80FFFFFF);
  translucent->setHasAlpha(true);
  BackgroundDrawingCanvas canvas;
  canvas.setSize({2, 1});
  canvas.fill(0xFF000000);
  // The last argument chooses blending (true) or copying (false); both pixels are checked after
  // the two draws.
  canvas.drawPicture(CanvasPoint{0, 0}, translucent, 0, nullptr, true);
  canvas.drawPicture(CanvasPoint{1, 0}, translucent, 0, nullptr, false);
  // w = 0x80·0xFF normalised = 0x80; blend gives 0x80 and keeps the destination alpha.
  EXPECT_EQ(canvas.getPicture().pixel(0, 0), 0xFF808080u);
  // Copying composes "over": the opaque destination stays opaque.
  EXPECT_EQ(canvas.getPicture().pixel(1, 0) >> 24, 0xFFu);
}

// An empty reference and a generator that answers null leave the canvas untouched through all
// three draw calls, including the dyed one.
TEST(CanvasTest, AnUnresolvableReferenceDrawsNothing)
{
  LazyPicture empty;
  LazyPicture refusing([](float) { return LazyPicture::PicturePtr{}; });
  BackgroundDrawingCanvas canvas;
  canvas.setScale(2.0f);
  canvas.setSize({4, 4});
  canvas.drawPicture(Rect{0, 0, 4, 4}, empty, 0, nullptr, false);
  canvas.drawPicture(CanvasPoint{0, 0}, refusing, 0, nullptr, false);
  canvas.drawDyedPicture(Rect{0, 0, 4, 4}, kRed, refusing, 0, nullptr);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {}, 0, 0));
}

// At scale 2 the canvas first asks for scale 2, gets null, then asks for scale 1 and doubles the 2
// × 2 red picture to 4 × 4, placed at device x = 2. The second draw asks for nothing.
TEST(CanvasTest, AReferenceIsDrawnAtTheCanvasScale)
{
  int asked = 0;
  LazyPicture reference([&asked](float scale) -> LazyPicture::PicturePtr {
    ++asked;
    return scale == 1.0f ? makePicture(2, 2, kRed) : nullptr;
  });
  BackgroundDrawingCanvas canvas;
  canvas.setScale(2.0f);
  canvas.setSize({4, 4});
  canvas.drawPicture(CanvasPoint{1, 0}, reference, 0, nullptr, false);
  canvas.drawPicture(CanvasPoint{1, 0}, reference, 0, nullptr, false);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {2, 0, 6, 4}, kRed, 0));
  EXPECT_EQ(asked, 2); // once for 2, once for 1; then the cached copy
}

// The 8 × 8 mask fills 4 logical pixels, which is 8 device pixels at scale 2, so one mask pixel is
// one device pixel and the clip {0, 0, 3, 3} in mask pixels covers the same device pixels. The
// expected value pins what a dyed pixel holds.
TEST(CanvasTest, DyedPictureClipIsInPicturePixels)
{
  auto mask = makePicture(8, 8, 0xFF000000);
  mask->setHasAlpha(true);
  BackgroundDrawingCanvas canvas;
  canvas.setScale(2.0f);
  canvas.setSize({4, 4});
  const Rect clip{0, 0, 3, 3};
  canvas.drawDyedPicture(Rect{0, 0, 4, 4}, kRed, mask, 0, &clip);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), clip, 0x00FF0000, 0));
}

// At scale 1 the end point is left out: (0, 1) to (3, 1) inks x = 0 to 2. A negative length runs
// upward, so from (2, 4) with −3 it inks y = 1 to 3.
TEST(CanvasTest, LinesAtScaleOneArePictureLines)
{
  BackgroundDrawingCanvas canvas;
  canvas.setSize({5, 5});
  canvas.drawLine({0, 1}, {3, 1}, kRed);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {0, 1, 3, 2}, kRed, 0));
  canvas.fill(0);
  canvas.drawVerticalLine({2, 4}, -3, kRed);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {2, 1, 3, 4}, kRed, 0));
}

TEST(CanvasTest, AStrokeAtScaleTwoCoversTwoWholeRowsAroundTheLine)
{
  BackgroundDrawingCanvas canvas;
  canvas.setScale(2.0f);
  canvas.setSize({6, 4});
  // From (2, 4) to (8, 4), 2 wide with butt caps: rows 3 and 4, columns 2 to 7, fully covered.
  canvas.drawHorizontalLine({1, 2}, 3, kRed);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {2, 3, 8, 5}, kRed, 0));

  canvas.fill(0);
  // From (2, 2) down to (2, 6) at scale 2, two pixels wide around x = 2, gives columns 1 and 2 and
  // rows 2 to 5.
  canvas.drawVerticalLine({1, 1}, 2, kRed);
  EXPECT_TRUE(onlyRectHas(canvas.getPicture(), {1, 2, 3, 6}, kRed, 0));
}

// The origin 2·1.5 = 3 and the clip 0..6·1.5 = 0..9 give the device clip 3..12. clipRect is held
// relative to the origin, so it is translated back before the check. Both lines run far past the
// clip; requiring more than 9 inked pixels shows that they were drawn inside it at all.
TEST(CanvasTest, StrokesStayInsideTheClip)
{
  BackgroundDrawingCanvas canvas;
  canvas.setScale(1.5f);
  canvas.setSize({20, 20});
  canvas.setOrigin({2, 2});
  canvas.setClip({0, 0, 6, 6});
  canvas.drawLine({-2, -2}, {18, 18}, kRed);
  canvas.drawLineF(0.0f, 10.0f, 10.0f, 0.0f, kRed);
  const auto& picture = canvas.getPicture();
  const Rect clip = picture.clipRect().translated(picture.originX(), picture.originY());
  ASSERT_EQ(clip, (Rect{3, 3, 12, 12}));
  size_t inked = 0;
  for (uint32_t y = 0; y < picture.height(); ++y)
    for (uint32_t x = 0; x < picture.width(); ++x) {
      const bool inside = static_cast<int32_t>(x) >= clip.left && static_cast<int32_t>(x) < clip.right &&
                          static_cast<int32_t>(y) >= clip.top && static_cast<int32_t>(y) < clip.bottom;
      if (picture.pixel(x, y) != 0) {
        ++inked;
        EXPECT_TRUE(inside) << x << ", " << y;
      }
    }
  EXPECT_GT(inked, 9u);
}

} // namespace
} // namespace Kelo::Trellis
