// Canvas scenes whose pixels matter (anti-aliased strokes, scaled pictures, text), compared with
// golden pictures under tests/data/trellis/golden. Regenerate on purpose with
// KELO_UPDATE_GOLDEN=1 and look at the pictures before committing them.
#include "TestPictures.h"
#include "tests/trellis/paint/PaintTestSupport.h"

#include "facet/text/Font.h"
#include "facet/text/FontManager.h"
#include "trellis/LazyPicture.h"
#include "trellis/paint/BackgroundDrawingCanvas.h"

#include <gtest/gtest.h>

namespace Kelo::Trellis {
namespace {

using Facet::Font;
using Facet::Rect;

::testing::AssertionResult matchesGolden(const Facet::Picture& picture, const std::string& name)
{
  // Returns the assertion result instead of a bool, so the EXPECT_TRUE that wraps it prints why
  // the picture and the named golden differ.
  return Facet::Test::matchesGoldenIn(TRELLIS_GOLDEN_DIR, picture, name);
}

// A 12 × 12 bevelled skin in two stacked frames with borders of 4 fixed.
std::shared_ptr<Facet::Picture> bevelSkin()
{
  // Twelve wide and 24 high: the two frames are stacked, frame f taking rows f·12 to f·12 + 11,
  // which setFrameCount(2) below splits apart.
  auto skin = std::make_shared<Facet::Picture>();
  skin->allocate(12, 24);
  for (uint32_t frame = 0; frame < 2; ++frame)
    for (uint32_t y = 0; y < 12; ++y)
      for (uint32_t x = 0; x < 12; ++x) {
        // Distance to the nearest side of the frame: 0 on the outer ring and up to 5 in the
        // middle; for x = 2, y = 5 it is min(2, 9, 5, 6) = 2.
        const uint32_t edge = std::min(std::min(x, 11 - x), std::min(y, 11 - y));
        uint32_t pixel = frame == 0 ? 0xFFD8E0F0 : 0xFFF0D8A0;
        // Rings 1 to 3 take edge·0x10 off each colour byte, so ring 2 loses 0x20; base bytes are
        // at least 0xA0, so no byte borrows into its neighbour. Pixels with edge 4 or more keep
        // the base value.
        if (edge == 0)
          pixel = 0xFF303850;
        else if (edge < 4)
          pixel -= edge * 0x00101010;
        skin->row(frame * 12 + y)[x] = pixel;
      }
  skin->setFrameCount(2);
  skin->setFixedVertical(true);
  skin->setFixedHorizontal(true);
  // The fixed widths of 4 cover exactly the outer ring and the three shaded rings, leaving a 4 × 4
  // middle of plain base value.
  skin->setFixedTop(4);
  skin->setFixedBottom(4);
  skin->setFixedLeft(4);
  skin->setFixedRight(4);
  return skin;
}

using Test::roundMask;

class CanvasGoldenTest : public ::testing::Test {
protected:
  // The description keeps a pointer to m_manager, which lives as long as the fixture; each test
  // uses its fonts only inside its own body.
  std::shared_ptr<Font> sans(uint32_t size)
  {
    Facet::FontDescription description;
    description.resourceId = 1;
    description.size = size;
    description.manager = &m_manager;
    return Font::createFromResource(description);
  }

  Facet::FontManager m_manager;
};

// The same logical scene at every scale: strokes, a nine-slice in both frames, a dyed mask, a
// scaled reference and text. At 1.5 edges fall on rounded pixels and lines are anti-aliased.
void drawScene(Canvas& canvas, Font& font)
{
  canvas.fillRect({0, 0, 120, 80}, 0xFFF8F8F8);
  canvas.frameRect({0, 0, 120, 80}, 0xFF404040);
  canvas.drawLine({4, 4}, {40, 30}, 0xFFC02020);
  canvas.drawLine({4, 30}, {40, 10}, 0x802020C0);
  canvas.drawHorizontalLine({4, 36}, 36, 0xFF208020);
  canvas.drawVerticalLine({44, 4}, 32, 0xFF208020);
  canvas.drawLineF(4.25f, 40.5f, 40.75f, 46.25f, 0xFF000000);

  const auto skin = bevelSkin();
  // Frame 0 stretched to 64 × 20 and frame 1 to 30 × 16, so both frames and unequal stretches are
  // compared.
  canvas.drawPicture(Rect{50, 4, 114, 24}, skin, 0, nullptr, false);
  canvas.drawPicture(Rect{50, 28, 80, 44}, skin, 1, nullptr, false);
  canvas.drawDyedPicture(Rect{84, 28, 108, 52}, 0xFF3070F0, roundMask(36), 0, nullptr);

  // The generator answers only scale 1, so at scale 1.5 the canvas has to scale the 8 × 8 picture
  // itself. Cells are 2 × 2: at x = 2, y = 0, (1 + 0) % 2 is 1 and the pixel takes the first
  // value.
  LazyPicture reference([](float scale) -> LazyPicture::PicturePtr {
    if (scale != 1.0f)
      return nullptr;
    auto checker = std::make_shared<Facet::Picture>();
    checker->allocate(8, 8);
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x)
        checker->row(y)[x] = ((x / 2 + y / 2) % 2) != 0 ? 0xFF202020 : 0xFFE0E0E0;
    return checker;
  });
  canvas.drawPicture(CanvasPoint{4, 52}, reference, 0, nullptr, false);

  canvas.drawText("Scaled text", {16, 50, 80, 64}, font, 0xFF101010, Font::eAlignLeft, false);
  // The text box reaches x = 116 but the clip ends at 60, so the golden picture shows the text cut
  // off; the clip is cleared afterwards so nothing drawn later is clipped.
  canvas.setClip({16, 64, 60, 78});
  canvas.drawText("Clipped at the edge", {16, 64, 116, 78}, font, 0xFF902020, Font::eAlignLeft, false);
  canvas.clearClip();
}

TEST_F(CanvasGoldenTest, SceneAtScaleOne)
{
  BackgroundDrawingCanvas canvas;
  canvas.setSize({120, 80});
  auto font = sans(11);
  drawScene(canvas, *font);
  EXPECT_TRUE(matchesGolden(canvas.getPicture(), "canvas_scale_1"));
}

TEST_F(CanvasGoldenTest, SceneAtScaleOneAndAHalf)
{
  BackgroundDrawingCanvas canvas;
  // At scale 1.5 the 120 × 80 logical size gives a 180 × 120 picture, the size its golden picture
  // must have.
  canvas.setScale(1.5f);
  canvas.setSize({120, 80});
  auto font = sans(11);
  drawScene(canvas, *font);
  EXPECT_TRUE(matchesGolden(canvas.getPicture(), "canvas_scale_1_5"));
}

TEST_F(CanvasGoldenTest, VerticalTextInEachAlignment)
{
  BackgroundDrawingCanvas canvas;
  canvas.setSize({150, 70});
  canvas.fill(0xFFFFFFFF);
  auto font = sans(12);
  // Four alignment combinations, 0 being the flags with no alignment bit set; each is drawn in its
  // own column.
  const uint32_t flags[] = {Font::eAlignBottom | Font::eAlignLeft, 0, Font::eAlignTop | Font::eAlignRight,
                            Font::eAlignTop | Font::eAlignLeft};
  for (int i = 0; i < 4; ++i) {
    // Boxes are 24 wide and 62 tall and 30 apart: for i = 3 the box runs from x = 94 to 118.
    const Rect box{4 + i * 30, 4, 28 + i * 30, 66};
    canvas.frameRect(box, 0xFFA0A0A0);
    canvas.drawText("Upward", box, *font, 0xFF000000, flags[i], true);
  }
  // Clipped to the lower half of its box.
  canvas.frameRect({124, 4, 148, 66}, 0xFFA0A0A0);
  // The clip starts at y = 35, about halfway down the box that runs from 4 to 66, so only the
  // lower part of the turned text is drawn.
  canvas.setClip({124, 35, 148, 66});
  canvas.drawText("Clipped", {124, 4, 148, 66}, *font, 0xFF2040A0, 0, true);
  canvas.clearClip();
  EXPECT_TRUE(matchesGolden(canvas.getPicture(), "canvas_vertical_text"));
}

TEST_F(CanvasGoldenTest, VerticalTextIsHorizontalTextTurnedAQuarter)
{
  auto font = sans(12);
  BackgroundDrawingCanvas horizontal;
  horizontal.setSize({60, 20});
  horizontal.fill(0xFFFFFFFF);
  // Top and left for the turned text are right and top for the horizontal one.
  horizontal.drawText("Turn", {0, 0, 60, 20}, *font, 0xFF000000, Font::eAlignRight | Font::eAlignTop, false);

  BackgroundDrawingCanvas vertical;
  vertical.setSize({20, 60});
  vertical.fill(0xFFFFFFFF);
  vertical.drawText("Turn", {0, 0, 20, 60}, *font, 0xFF000000, Font::eAlignTop | Font::eAlignLeft, true);

  const auto& h = horizontal.getPicture();
  const auto& v = vertical.getPicture();
  size_t inked = 0;
  for (uint32_t t = 0; t < 60; ++t)
    for (uint32_t i = 0; i < 20; ++i) {
      // Horizontal pixel (t, i) must equal vertical pixel (i, 59 − t): column t of the horizontal
      // text becomes row 59 − t counted up from the bottom, so the turned text reads upward. For t
      // = 0, i = 0 the vertical pixel is (0, 59). ASSERT stops at the first mismatch instead of
      // reporting up to 1200 of them.
      ASSERT_EQ(v.pixel(i, 59 - t), h.pixel(t, i)) << t << ", " << i;
      inked += h.pixel(t, i) != 0xFFFFFFFF ? 1 : 0;
    }
  // Two blank pictures would also pass the comparison above, so the horizontal text must ink more
  // than 20 pixels.
  EXPECT_GT(inked, 20u);
}

} // namespace
} // namespace Kelo::Trellis
