// Picture composition: frames, natural size, nine-slice tiling and the three combiners.
#include "TestPictures.h"

#include "facet/picture/Picture.h"
#include "facet/picture/PixelRoutines.h"

#include <gtest/gtest.h>

namespace Kelo::Facet {
namespace {

using namespace Kelo::Facet::Test;

// Background for every composition test; any pixel a draw does not reach must still read exactly
// this value afterwards.
constexpr uint32_t kBlack = 0xFF000000;

// Every pixel names its own coordinates: 0xFF00XXYY.
std::shared_ptr<Picture> coordinatePicture(uint32_t width, uint32_t height)
{
  // Each pixel stores its own coordinates, so a test can tell which source pixel landed where. For
  // example, (3,2) holds 0xFF000302. The values stay distinct only while x and y are below 256;
  // these tests use at most 30.
  auto picture = std::make_shared<Picture>();
  picture->allocate(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      picture->row(y)[x] = 0xFF000000u | x << 8 | y;
  return picture;
}

// Gives the value coordinatePicture stores at (x,y), so an expected result can name the source
// pixel it should come from.
uint32_t coordinate(uint32_t x, uint32_t y)
{
  return 0xFF000000u | x << 8 | y;
}

// Three 1×1 frames stacked in rows. Asking for frame 7 clamps to frame 2 (value 3), and frame 1
// still selects the middle frame.
TEST(CompositionTest, FrameIndexIsLimitedToTheLastFrame)
{
  auto source = pictureOf({{0xFF000001}, {0xFF000002}, {0xFF000003}});
  source->setFrameCount(3);
  auto target = makePicture(1, 1, kBlack);
  target->drawPicture({0, 0, 1, 1}, *source, 7, nullptr);
  EXPECT_EQ(target->pixel(0, 0), 0xFF000003u);
  target->drawPicture({0, 0, 1, 1}, *source, 1, nullptr);
  EXPECT_EQ(target->pixel(0, 0), 0xFF000002u);

  // Six pixels split side by side into three frames give 2-pixel-wide frames. Frame 1 is the
  // values 3 and 4, drawn at its natural width of 2, so target columns 2 and 3 keep their 0.
  auto sideBySide = pictureOf({{1, 2, 3, 4, 5, 6}});
  sideBySide->setFramesSideBySide(true);
  sideBySide->setFrameCount(3);
  auto wide = makePicture(4, 1, 0);
  wide->drawPicture({0, 0, 4, 1}, *sideBySide, 1, nullptr);
  EXPECT_EQ(pixelsOf(*wide), (std::vector<uint32_t>{3, 4, 0, 0}));
}

TEST(CompositionTest, PictureWithoutBordersIsDrawnAtNaturalSizeAndClipped)
{
  // Drawn at the rect's top-left at its own 4×4 size. Target (6,6) is offset 3 from (3,3), so it
  // shows source (3,3).
  const auto source = coordinatePicture(4, 4);
  auto target = makePicture(10, 10, kBlack);
  target->drawPicture({3, 3, 4, 4}, *source, 0, nullptr); // destination size is not used
  EXPECT_EQ(target->pixel(6, 6), coordinate(3, 3));

  auto clipped = makePicture(10, 10, kBlack);
  // Right and bottom are exclusive, so this clip is the single column x=4. The picture covers rows
  // 3..6, which leaves rows 4..6 drawn from source column 4-3=1.
  const Rect clip{4, 4, 5, 10};
  clipped->drawPicture({3, 3, 7, 7}, *source, 0, &clip);
  for (uint32_t y = 0; y < 10; ++y)
    for (uint32_t x = 0; x < 10; ++x) {
      const bool inside = x == 4 && y >= 4 && y < 7;
      EXPECT_EQ(clipped->pixel(x, y), inside ? coordinate(1, y - 3) : kBlack) << x << "," << y;
    }
  // Passing a clip pointer opens a clip scope only for the duration of this one draw.
  EXPECT_FALSE(clipped->clipped()); // the clip scope is closed again
}

TEST(CompositionTest, ClippingMovesTheSourceOffset)
{
  const auto source = coordinatePicture(6, 6);
  auto target = makePicture(3, 3, kBlack);
  // With origin (1,0), the area's left edge -3 lands at device x -2 and its top at -1. The part
  // above and left of the target is cut away by moving the source offset by 2 and 1. So target
  // (0,0) shows source (2,1) and (2,2) shows (4,3).
  target->setOrigin(1, 0);
  target->composeArea(-3, -1, *source, {0, 0, 6, 6}, ePictureCombine::eCopySource);
  EXPECT_EQ(target->pixel(0, 0), coordinate(2, 1));
  EXPECT_EQ(target->pixel(2, 2), coordinate(4, 3));
}

TEST(CompositionTest, NineSliceRepeatsTheCentreAndKeepsCorners)
{
  // A 30×30 source with 10-pixel borders on all four sides, drawn 50 wide at its own height. Rows
  // map one to one, while columns 10..39 repeat the 10-wide centre three times.
  auto source = coordinatePicture(30, 30);
  source->setFixedVertical(true);
  source->setFixedHorizontal(true);
  source->setFixedTop(10);
  source->setFixedBottom(10);
  source->setFixedLeft(10);
  source->setFixedRight(10);
  auto target = makePicture(50, 30, kBlack);
  target->drawPicture({0, 0, 50, 30}, *source, 0, nullptr);
  for (uint32_t y = 0; y < 30; ++y) {
    for (uint32_t x = 0; x < 50; ++x) {
      // Expected source column. For example, x=25 gives 10+15%10=15, and x=45 is in the right
      // border at 45-20=25.
      const uint32_t sx = x < 10 ? x : x < 40 ? 10 + (x - 10) % 10 : x - 20;
      ASSERT_EQ(target->pixel(x, y), coordinate(sx, y)) << x << "," << y;
    }
  }
}

TEST(CompositionTest, NineSliceCutsTheLastRepetitionAndHonoursBorderFlags)
{
  // Only the left and right borders are fixed: rows are tiled from the whole frame height.
  auto source = coordinatePicture(6, 4);
  source->setFixedHorizontal(true);
  source->setFixedLeft(2);
  source->setFixedRight(1);
  source->setFixedTop(1); // ignored: bit 0 is not set
  auto target = makePicture(12, 10, kBlack);
  target->drawPicture({1, 1, 11, 7}, *source, 0, nullptr);
  for (uint32_t y = 0; y < 10; ++y) {
    for (uint32_t x = 0; x < 12; ++x) {
      uint32_t expected = kBlack;
      if (x >= 1 && x < 11 && y >= 1 && y < 7) {
        const uint32_t dx = x - 1;
        // For example, dx=8 gives 2+6%3=2 (the cut repetition), and dx=9 gives the right border
        // column 5.
        const uint32_t sx = dx < 2 ? dx : dx < 9 ? 2 + (dx - 2) % 3 : 5;
        expected = coordinate(sx, (y - 1) % 4);
      }
      ASSERT_EQ(target->pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST(CompositionTest, NineSliceLeavesOutMaskedAreas)
{
  // A 1-pixel centre tiled to 3×3 inside 1-pixel borders. The mask leaves out the top-left corner
  // and the centre, while edges and the other corners still draw.
  auto source = coordinatePicture(3, 3);
  source->setFixedVertical(true);
  source->setFixedHorizontal(true);
  source->setFixedTop(1);
  source->setFixedBottom(1);
  source->setFixedLeft(1);
  source->setFixedRight(1);
  source->sliceMasks() = {Picture::eCentre | Picture::eTopLeft};
  auto target = makePicture(5, 5, kBlack);
  target->drawPicture({0, 0, 5, 5}, *source, 0, nullptr);
  EXPECT_EQ(target->pixel(0, 0), kBlack);
  EXPECT_EQ(target->pixel(2, 2), kBlack);
  // Top edge (source (1,0)), bottom-right corner (2,2) and left edge (0,1) survive the mask.
  EXPECT_EQ(target->pixel(1, 0), coordinate(1, 0));
  EXPECT_EQ(target->pixel(4, 4), coordinate(2, 2));
  EXPECT_EQ(target->pixel(0, 2), coordinate(0, 1));
}

TEST(CompositionTest, NineSliceOfExactSizeDrawsOnceAtTheClipCorner)
{
  auto source = coordinatePicture(4, 4);
  source->setFixedVertical(true);
  source->setFixedTop(1);
  source->setFixedBottom(1);
  source->sliceMasks() = {0x1FF}; // would leave everything out if it were sliced
  auto target = makePicture(10, 10, kBlack);
  const Rect clip{5, 5, 9, 9};
  // The rect equals the source size, so the picture is drawn once, unsliced. It lands at the
  // clip's corner (5,5), not at the rect's (0,0), and the target's (0,0) stays black.
  target->drawPicture({0, 0, 4, 4}, *source, 0, &clip);
  EXPECT_EQ(target->pixel(5, 5), coordinate(0, 0));
  EXPECT_EQ(target->pixel(8, 8), coordinate(3, 3));
  EXPECT_EQ(target->pixel(0, 0), kBlack);
}

TEST(CompositionTest, NineSliceWithoutCentreDrawsNothing)
{
  auto source = coordinatePicture(4, 4);
  // Left 2 plus right 2 use all 4 columns, leaving a zero-width centre. A wider rect therefore
  // draws nothing at all, not even the borders.
  source->setFixedHorizontal(true);
  source->setFixedLeft(2);
  source->setFixedRight(2);
  auto target = makePicture(10, 10, kBlack);
  target->drawPicture({0, 0, 10, 10}, *source, 0, nullptr);
  EXPECT_EQ(pixelsOf(*target), std::vector<uint32_t>(100, kBlack));
}

TEST(CompositionTest, CopySourceVariants)
{
  // s has alpha 0x80; d is translucent, so the plain and hasAlpha paths give different results.
  const uint32_t s = 0x80FF4020;
  const uint32_t d = 0xC0204060;
  // Without hasAlpha, rows are copied, alpha included.
  auto plain = pictureOf({{s}});
  auto target = makePicture(1, 1, d);
  target->drawPicture({0, 0, 1, 1}, *plain, 0, nullptr);
  EXPECT_EQ(target->pixel(0, 0), s);
  // With hasAlpha: straight-alpha over.
  plain->setHasAlpha(true);
  target->fill(d);
  target->drawPicture({0, 0, 1, 1}, *plain, 0, nullptr);
  EXPECT_EQ(target->pixel(0, 0), DETAIL::overPixel(d, s));
  // Onto an opaque target: (s·as + d·(255 − as)) >> 8, alpha as; 255 copies, 0 leaves.
  auto rows = pictureOf({{s, 0xFF010203, 0x00FFFFFF}});
  rows->setHasAlpha(true);
  auto opaque = makePicture(3, 1, d);
  opaque->setOpaqueTarget(true);
  opaque->drawPicture({0, 0, 3, 1}, *rows, 0, nullptr);
  // (255·128 + 32·127) >> 8 = 36704 >> 8 = 143 (0x8F). Green and blue follow the same formula.
  const uint32_t red = (0xFF * 0x80 + 0x20 * 0x7F) >> 8;
  const uint32_t green = (0x40 * 0x80 + 0x40 * 0x7F) >> 8;
  const uint32_t blue = (0x20 * 0x80 + 0x60 * 0x7F) >> 8;
  EXPECT_EQ(opaque->pixel(0, 0), 0x80000000u | red << 16 | green << 8 | blue);
  EXPECT_EQ(opaque->pixel(1, 0), 0xFF010203u);
  EXPECT_EQ(opaque->pixel(2, 0), d);
}

// Divides a product of two bytes by 255 with rounding. 255·255 gives (65025+254+1)>>8 = 255, 0
// stays 0, and 128·255 gives 128.
uint32_t normalised(uint32_t t)
{
  return (t + (t >> 8) + 1) >> 8;
}

TEST(CompositionTest, BlendUsingAlphaArithmetic)
{
  struct tCase {
    uint32_t destination, source;
  } cases[] = {{0xFF000000, 0x80FFFFFF}, {0x80102030, 0xFFF0E0D0}, {0x00FFFFFF, 0xFF000000}, {0xFF808080, 0x00000000}};
  for (const auto& c : cases) {
    auto source = pictureOf({{c.source}});
    auto target = makePicture(1, 1, c.destination);
    target->drawPicture({0, 0, 1, 1}, *source, 0, nullptr, ePictureCombine::eBlendUsingAlpha);
    // The weight is source alpha times destination alpha over 255. Each colour channel mixes by
    // that weight, and the destination alpha byte is carried over unchanged.
    const uint32_t w = normalised((c.source >> 24) * (c.destination >> 24));
    uint32_t expected = c.destination & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
      expected |= normalised(((c.source >> shift) & 0xFF) * w + ((c.destination >> shift) & 0xFF) * (255 - w)) << shift;
    EXPECT_EQ(target->pixel(0, 0), expected) << std::hex << c.destination << " " << c.source;
  }
  // Spot values: full weight takes the source, no destination alpha keeps everything.
  auto source = pictureOf({{0xFF123456}});
  auto target = makePicture(1, 1, 0xFFABCDEF);
  target->drawPicture({0, 0, 1, 1}, *source, 0, nullptr, ePictureCombine::eBlendUsingAlpha);
  EXPECT_EQ(target->pixel(0, 0), 0xFF123456u);
  target->fill(0x00ABCDEF);
  target->drawPicture({0, 0, 1, 1}, *source, 0, nullptr, ePictureCombine::eBlendUsingAlpha);
  EXPECT_EQ(target->pixel(0, 0), 0x00ABCDEFu);
}

TEST(CompositionTest, DyeUsingAlphaMask)
{
  auto mask = pictureOf({{0xFF000000, 0x80000000, 0x00FFFFFF}});
  auto target = makePicture(3, 1, 0x80102030);
  // The dye's own alpha is 0, so nothing changes on any pixel, whatever the mask holds.
  target->drawDyedPicture({0, 0, 3, 1}, 0x00FF0000, *mask, 0, nullptr);
  EXPECT_EQ(pixelsOf(*target), std::vector<uint32_t>(3, 0x80102030));

  target->drawDyedPicture({0, 0, 3, 1}, 0xFFFF0000, *mask, 0, nullptr);
  EXPECT_EQ(target->pixel(0, 0), 0x80FF0000u); // full mask: the dye, destination alpha kept
  // The mask alpha 0x80 becomes a weight of 128. The mask's colour bytes play no part, only its
  // alpha; the third mask pixel has alpha 0 and leaves the destination alone.
  const uint32_t w = normalised(0x80 * 0xFF);
  const uint32_t red = normalised(0xFF * w + 0x10 * (255 - w));
  const uint32_t green = normalised(0x20 * (255 - w));
  const uint32_t blue = normalised(0x30 * (255 - w));
  EXPECT_EQ(target->pixel(1, 0), 0x80000000u | red << 16 | green << 8 | blue);
  EXPECT_EQ(target->pixel(2, 0), 0x80102030u);
}

} // namespace
} // namespace Kelo::Facet
