// Composed scenes compared pixel by pixel with golden pictures under tests/data/facet/golden.
// Regenerate on purpose with KELO_UPDATE_GOLDEN=1 and look at the pictures before committing.
#include "TestPictures.h"

#include "facet/picture/Picture.h"
#include "facet/text/Font.h"
#include "facet/text/FontManager.h"

#include <gtest/gtest.h>

namespace Kelo::Facet {
namespace {

using namespace Kelo::Facet::Test;

// A 12 × 12 button skin in two stacked frames: a 1-pixel dark outline, a 3-pixel light bevel and
// a translucent centre; borders of 4 are fixed.
std::shared_ptr<Picture> buttonSkin()
{
  // Two 12 × 12 frames stacked in a 12 × 24 picture; with the default stacked layout and a frame
  // count of 2, each drawn frame is 12 × 12.
  auto skin = std::make_shared<Picture>();
  skin->allocate(12, 24);
  for (uint32_t frame = 0; frame < 2; ++frame) {
    for (uint32_t y = 0; y < 12; ++y) {
      for (uint32_t x = 0; x < 12; ++x) {
        // edge is the distance to the nearest side: 0 on the outline, 1 to 3 in the bevel, 4 or
        // more in the centre; for (2, 5) it is min(2, 9, 5, 6) = 2, a bevel pixel.
        const uint32_t edge = std::min(std::min(x, 11 - x), std::min(y, 11 - y));
        uint32_t pixel;
        if ((x == 0 || x == 11) && (y == 0 || y == 11))
          pixel = 0x00000000; // rounded-off corner
        else if (edge == 0)
          pixel = 0xFF202840;
        else if (edge < 4)
          pixel = frame == 0 ? 0xFFB0C0E0 - edge * 0x00101010 : 0xFFE0B060 - edge * 0x00100800;
        else
          pixel = frame == 0 ? 0x806080C0 : 0xC0C08020;
        // Frame 1 is written to rows 12 to 23, below frame 0.
        skin->row(frame * 12 + y)[x] = pixel;
      }
    }
  }
  skin->setFrameCount(2);
  skin->setHasAlpha(true);
  skin->setFixedVertical(true);
  skin->setFixedHorizontal(true);
  skin->setFixedTop(4);
  skin->setFixedBottom(4);
  skin->setFixedLeft(4);
  skin->setFixedRight(4);
  return skin;
}

// Alternating 8 × 8 squares, darker where x / 8 + y / 8 is odd, so translucent drawing shows
// against a visible pattern.
std::shared_ptr<Picture> checkerboard(uint32_t width, uint32_t height)
{
  auto picture = std::make_shared<Picture>();
  picture->allocate(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      picture->row(y)[x] = ((x / 8 + y / 8) % 2) != 0 ? 0xFFD0D0D0 : 0xFFF8F8F8;
  return picture;
}

TEST(GoldenSceneTest, NineSliceFrames)
{
  auto canvas = checkerboard(160, 100);
  auto skin = buttonSkin();
  // Target rectangles are left, top, right, bottom, so this one is 74 × 24, much larger than the
  // 12 × 12 frame.
  canvas->drawPicture({6, 6, 80, 30}, *skin, 0, nullptr);
  canvas->drawPicture({90, 6, 154, 50}, *skin, 1, nullptr);
  canvas->drawPicture({6, 40, 18, 52}, *skin, 0, nullptr); // natural size
  const Rect clip{30, 60, 70, 80};
  // The clip limits this 80 × 38 draw to the area 30..70 × 60..80.
  canvas->drawPicture({20, 56, 100, 94}, *skin, 1, &clip);
  // The masks are stored on the skin itself, so they apply to both later draws, including the
  // blended one.
  skin->sliceMasks() = {Picture::eCentre, Picture::eTop | Picture::eBottom};
  canvas->drawPicture({104, 56, 154, 94}, *skin, 0, nullptr);
  canvas->drawPicture({6, 70, 16, 94}, *skin, 1, nullptr, ePictureCombine::eBlendUsingAlpha);
  EXPECT_TRUE(matchesGolden(*canvas, "nine_slice"));
}

TEST(GoldenSceneTest, DyedMasks)
{
  // A soft round mask: alpha falls off with the distance from the centre.
  auto mask = std::make_shared<Picture>();
  mask->allocate(24, 24);
  for (uint32_t y = 0; y < 24; ++y)
    for (uint32_t x = 0; x < 24; ++x) {
      // Doubling and shifting by 23 measures from the centre between pixels 11 and 12 in
      // half-pixel units; 529 is 23², so pixel (0, 11) with distance 529 + 1 = 530 gets alpha 0,
      // and pixel (11, 11) with distance 2 gets 255 − 510 / 529 = 255.
      const int dx = static_cast<int>(x) * 2 - 23;
      const int dy = static_cast<int>(y) * 2 - 23;
      const int distance = dx * dx + dy * dy;
      const uint32_t alpha = distance >= 529 ? 0 : 255 - static_cast<uint32_t>(distance * 255 / 529);
      mask->row(y)[x] = alpha << 24 | 0x00FFFFFF;
    }
  auto canvas = checkerboard(120, 40);
  // The dye alpha falls from opaque to fully transparent across the four colours.
  const uint32_t colours[] = {0xFFE02020, 0x8020A020, 0x402020E0, 0x00FFFFFF};
  for (uint32_t i = 0; i < 4; ++i)
    canvas->drawDyedPicture(Rect::fromSize(4 + static_cast<int32_t>(i) * 29, 8, 24, 24), colours[i], *mask, 0, nullptr);
  EXPECT_TRUE(matchesGolden(*canvas, "dyed_masks"));
}

TEST(GoldenSceneTest, TextInThreeAlignments)
{
  FontManager manager;
  FontDescription description;
  description.resourceId = 1;
  description.size = 14;
  description.manager = &manager;
  const auto font = Font::createFromResource(description);
  // The second font differs only in style flags, adding underline and hinting.
  description.styleFlags = FontDescription::eUnderline | FontDescription::eHinting;
  const auto underlined = Font::createFromResource(description);
  ASSERT_TRUE(font->hasFace());

  auto canvas = makePicture(200, 150, 0xFFFFFFFF);
  const Rect boxes[] = {{4, 4, 196, 48}, {4, 52, 196, 96}, {4, 100, 196, 146}};
  for (const auto& box : boxes)
    canvas->frameRect(box.left, box.top, box.width(), box.height(), 0xFF8090A0);
  font->drawText(*canvas, boxes[0], "Left, top", 0xFF000000, Font::eAlignLeft | Font::eAlignTop, 0);
  // Flags 0 centre the text, as in FontTest; spacing 2 separates the two lines, and the colour is
  // translucent.
  font->drawText(*canvas, boxes[1], "Centred\nin two lines", 0xC0103080, 0, 2);
  // The text ends with a three-byte UTF-8 character.
  underlined->drawText(*canvas, boxes[2], "Right, bottom \xE2\x82\xAC", 0xFF802010,
                       Font::eAlignRight | Font::eAlignBottom, 0);
  EXPECT_TRUE(matchesGolden(*canvas, "text_alignments"));
}

TEST(GoldenSceneTest, PrimitivesOnATransparentPicture)
{
  // Drawn on a fully transparent picture, so the golden file holds the blended alpha values too.
  auto canvas = makePicture(64, 64, 0x00000000);
  canvas->fillRect(4, 4, 40, 40, 0x80FF0000);
  canvas->fillRect(20, 20, 40, 40, 0x800000FF);
  canvas->frameRect(2, 2, 60, 60, 0xFF000000);
  // Eight lines, i = 0, 8, …, 56, each from the left edge down to the right edge.
  for (int i = 0; i < 64; i += 8)
    canvas->drawLine(0, i, 63, 63 - i, 0xC000A000);
  canvas->setOrigin(32, 32);
  // The clip and the fill use negative coordinates, set after the origin moves to the centre; the
  // fill reaches beyond the clip on every side, so the clip alone bounds it.
  canvas->setClip({-10, -10, 10, 10});
  canvas->fillRect(-20, -20, 40, 40, 0x40FFFFFF);
  EXPECT_TRUE(matchesGolden(*canvas, "primitives"));
}

} // namespace
} // namespace Kelo::Facet
