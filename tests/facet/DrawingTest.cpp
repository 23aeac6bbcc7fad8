// Drawing state and primitives, checked pixel by pixel.
#include "TestPictures.h"

#include "facet/picture/Picture.h"
#include "facet/picture/PixelRoutines.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace Kelo::Facet {
namespace {

using namespace Kelo::Facet::Test;

// Background; touched() reports any pixel that no longer equals it.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The coordinates of pixels that differ from the background.
std::set<std::pair<int, int>> touched(const Picture& picture, uint32_t background)
{
  std::set<std::pair<int, int>> result;
  for (uint32_t y = 0; y < picture.height(); ++y)
    for (uint32_t x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != background)
        result.insert({static_cast<int>(x), static_cast<int>(y)});
  return result;
}

using Pixels = std::set<std::pair<int, int>>;

TEST(DrawingTest, LinesLeaveOutTheirEndPoint)
{
  // The end point is never drawn, so a zero-length line draws nothing. The first pixel is always
  // the start point.
  struct tCase {
    int x1, y1, x2, y2;
    Pixels expected;
  } cases[] = {
      {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
      {3, 0, 0, 0, {{3, 0}, {2, 0}, {1, 0}}},
      {1, 1, 1, 1, {}},
      {0, 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}}, // error starts at 0: y steps after the first pixel
      {0, 3, 2, 0, {{0, 3}, {1, 2}, {1, 1}}},
  };
  for (const auto& c : cases) {
    auto picture = makePicture(6, 6, kBlack);
    picture->drawLine(c.x1, c.y1, c.x2, c.y2, kWhite);
    EXPECT_EQ(touched(*picture, kBlack), c.expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST(DrawingTest, ClippedLineDrawsTheSamePixelsInsideTheClip)
{
  auto whole = makePicture(20, 20, kBlack);
  // The line starts and ends outside the picture; only the column clip differs between the two
  // draws.
  whole->drawLine(-5, 2, 25, 13, kWhite);
  auto clipped = makePicture(20, 20, kBlack);
  const Rect clip{4, 0, 12, 20};
  clipped->setClip(clip);
  clipped->drawLine(-5, 2, 25, 13, kWhite);
  Pixels inside;
  for (const auto& p : touched(*whole, kBlack))
    if (p.first >= clip.left && p.first < clip.right)
      inside.insert(p);
  EXPECT_FALSE(inside.empty());
  // Clipping must not change the stepping: inside the clip, exactly the unclipped pixels appear.
  EXPECT_EQ(touched(*clipped, kBlack), inside);
}

TEST(DrawingTest, FrameRectRowsAndColumnsByHeight)
{
  struct tCase {
    int width, height;
    Pixels expected;
  } cases[] = {
      {3, 1, {{1, 1}, {2, 1}, {3, 1}}},
      {3, 2, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}}},
      {3, 3, {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
      {0, 3, {}},
  };
  for (const auto& c : cases) {
    auto picture = makePicture(6, 6, kBlack);
    picture->frameRect(1, 1, c.width, c.height, kWhite);
    EXPECT_EQ(touched(*picture, kBlack), c.expected) << c.width << "x" << c.height;
  }
}

TEST(DrawingTest, OneColumnFrameIsBlendedOnce)
{
  auto picture = makePicture(3, 5, kBlack);
  picture->frameRect(1, 0, 1, 5, 0x80FFFFFF);
  // With a translucent colour, a pixel blended twice would differ from the top pixel. Equality
  // shows each pixel of the one-column frame is blended exactly once.
  EXPECT_EQ(picture->pixel(1, 2), picture->pixel(1, 0));
}

TEST(DrawingTest, TranslucentFillOnOpaqueTargetUsesShiftBlend)
{
  auto picture = makePicture(4, 4, kBlack);
  picture->setOpaqueTarget(true);
  picture->fillRect(0, 0, 4, 4, 0x80FF0000);
  // Red becomes (255·128)>>8 = 127 and the alpha byte ends at 0.
  EXPECT_EQ(picture->pixel(2, 2), 0x007F0000u);
}

TEST(DrawingTest, TranslucentFillOnOrdinaryTargetComposesOver)
{
  const uint32_t backgrounds[] = {kBlack, 0x00000000, 0x80102030, 0xFF808080};
  for (const uint32_t background : backgrounds) {
    auto picture = makePicture(40, 3, background);
    picture->fillRect(1, 1, 37, 1, 0x80FF0000);
    // Backgrounds include fully clear and half-transparent ones. The fill covers only columns
    // 1..37 of row 1, so the neighbouring pixels must stay as they were.
    EXPECT_EQ(picture->pixel(20, 1), DETAIL::overPixel(background, 0x80FF0000)) << std::hex << background;
    EXPECT_EQ(picture->pixel(0, 1), background);
    EXPECT_EQ(picture->pixel(38, 1), background);
    EXPECT_EQ(picture->pixel(20, 0), background);
  }
  auto opaque = makePicture(4, 4, kBlack);
  opaque->fillRect(0, 0, 4, 4, 0x80FF0000);
  // Over an opaque background the result stays fully opaque.
  EXPECT_EQ(opaque->pixel(1, 1) >> 24, 0xFFu);
}

TEST(DrawingTest, FillsAreClippedAndTransparentColoursDrawNothing)
{
  auto picture = makePicture(10, 10, kBlack);
  picture->setClip({2, 2, 5, 4});
  picture->fillRect(0, 0, 10, 10, kWhite);
  Pixels expected;
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 5; ++x)
      expected.insert({x, y});
  // The clip {2,2,5,4} admits a 3×2 block; later fills must add nothing to it.
  EXPECT_EQ(touched(*picture, kBlack), expected);
  picture->clearClip();
  picture->fillRect(0, 0, 10, 10, 0x00FFFFFF);
  EXPECT_EQ(touched(*picture, kBlack), expected);
  picture->fillRect(-50, -50, 20, 20, kWhite); // outside: nothing, and no crash
  EXPECT_EQ(touched(*picture, kBlack), expected);
}

TEST(DrawingTest, HorizontalAndVerticalLinesExtendBackwardsWithNegativeLength)
{
  auto picture = makePicture(8, 8, kBlack);
  picture->drawHorizontalLine(5, 1, -3, kWhite);
  picture->drawVerticalLine(1, 6, -2, kWhite);
  // Length -3 from x=5 covers x 2..4, and length -2 from y=6 covers y 4..5. In both cases the
  // start pixel itself is left out.
  EXPECT_EQ(touched(*picture, kBlack), (Pixels{{2, 1}, {3, 1}, {4, 1}, {1, 4}, {1, 5}}));
}

TEST(DrawingTest, OriginTranslatesDrawingAndClip)
{
  auto picture = makePicture(10, 10, kBlack);
  picture->setOrigin(3, 2);
  // Origin (3,2) moves the bounds so that logical (0,0) is device pixel (3,2).
  EXPECT_EQ(picture->bounds(), (Rect{-3, -2, 7, 8}));
  picture->blendPixel(0, 0, kWhite);
  EXPECT_EQ(touched(*picture, kBlack), (Pixels{{3, 2}}));

  // Setting the origin with a clip keeps the clip on the same pixels, re-intersected.
  picture->setOrigin(0, 0);
  picture->setClip({5, 5, 20, 20});
  EXPECT_EQ(picture->clipRect(), (Rect{5, 5, 10, 10}));
  picture->setOrigin(2, 1);
  // Moving the origin by (2,1) shifts the clip by (-2,-1), keeping the same device pixels. A clip
  // wholly outside becomes the empty rect.
  EXPECT_EQ(picture->clipRect(), (Rect{3, 4, 8, 9}));
  picture->setClip({100, 100, 200, 200});
  EXPECT_EQ(picture->clipRect(), (Rect{0, 0, 0, 0}));
}

TEST(DrawingTest, ClipScopeIntersectsAndRestores)
{
  auto picture = makePicture(10, 10, kBlack);
  {
    const Rect inner{2, 2, 6, 6};
    Picture::ClipScope scope(*picture, &inner);
    EXPECT_TRUE(picture->clipped());
    EXPECT_EQ(picture->clipRect(), inner);
    // The origin changed inside the scope is restored with the clip when the scope ends.
    picture->setOrigin(1, 1);
  }
  EXPECT_FALSE(picture->clipped());
  EXPECT_EQ(picture->originX(), 0);
  EXPECT_EQ(picture->clipRect(), (Rect{0, 0, 10, 10}));

  picture->setClip({0, 0, 4, 4});
  {
    const Rect inner{2, 2, 8, 8};
    Picture::ClipScope scope(*picture, &inner);
    // The inner rect is intersected with the clip already set, not substituted for it.
    EXPECT_EQ(picture->clipRect(), (Rect{2, 2, 4, 4}));
  }
  EXPECT_EQ(picture->clipRect(), (Rect{0, 0, 4, 4}));
}

TEST(DrawingTest, ClearRectIgnoresClipAndBlendingButStaysInside)
{
  auto picture = makePicture(4, 4, kBlack);
  picture->setClip({0, 0, 1, 1});
  // The raw value is written, its alpha included, outside the 1×1 clip. The rect is cut to the
  // picture, so row 1 is filled across all four columns.
  picture->clearRect({-2, 1, 10, 2}, 0x12345678);
  for (uint32_t x = 0; x < 4; ++x)
    EXPECT_EQ(picture->pixel(x, 1), 0x12345678u);
  EXPECT_EQ(picture->pixel(0, 0), kBlack);
}

TEST(DrawingTest, BlendPixelFollowsThePixelRule)
{
  struct tCase {
    uint32_t destination, colour;
    bool opaqueTarget;
    uint32_t expected;
  } cases[] = {
      {0xFF102030, 0xFFABCDEF, false, 0xFFABCDEF}, {0xFF102030, 0x00ABCDEF, false, 0xFF102030},
      {0x00102030, 0x00ABCDEF, false, 0x00102030}, // rule 2: a clear colour changes nothing
      {0xFF000000, 0x80FF0000, true, 0x007F0000},  {0x40FFFFFF, 0x40000000, true, 0x00BFBFBF}, // (255·192) >> 8
      {0x80000000, 0x80FFFFFF, false, 0xC0AAAAAA},
  };
  for (const auto& c : cases) {
    auto picture = makePicture(1, 1, c.destination);
    picture->setOpaqueTarget(c.opaqueTarget);
    picture->blendPixel(0, 0, c.colour);
    EXPECT_EQ(picture->pixel(0, 0), c.expected) << std::hex << c.destination << " " << c.colour;
  }
}

} // namespace
} // namespace Kelo::Facet
