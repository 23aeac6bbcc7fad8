// What one window frame costs: a full repaint of a 628 × 336 pane holding 40 widgets (nine-slice
// buttons and panels, natural-size icons, labels, a wrapped text), at display scales 1 and 2;
// the same scene drawn directly through the canvas; an idle tick (timers and an update pass
// with nothing dirty); and, for scale, pixman composing the same fills and nine-slices (no
// text) into a picture of the same size.
#include "facet/picture/Picture.h"
#include "facet/text/Font.h"
#include "trellis/LazyPicture.h"
#include "trellis/Pane.h"
#include "trellis/paint/BackgroundDrawingCanvas.h"
#include "trellis/style/IStyleResources.h"
#include "trellis/style/StyleSheet.h"
#include "trellis/widgets/Bar.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/Label.h"
#include "trellis/widgets/MultilineLabel.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

using namespace Kelo;
using namespace Kelo::Trellis;

namespace {

constexpr int32_t kWidth = 628;
constexpr int32_t kHeight = 336;
// The grid divides the pane with integer division, so cells are 628 / 5 = 125 by 336 / 8 = 42
// pixels and the rightmost 3 pixel columns belong to no cell.
constexpr int kColumns = 5;
constexpr int kRows = 8; // 40 widgets

// A 24 × 24 translucent-cornered skin in two frames, borders of 8 fixed.
std::shared_ptr<Facet::Picture> skin()
{
  auto picture = std::make_shared<Facet::Picture>();
  picture->allocate(24, 48);
  for (uint32_t y = 0; y < 48; ++y)
    for (uint32_t x = 0; x < 24; ++x) {
      // Both frames are stacked vertically, 24 rows each; ly is the row within its frame, so the
      // two frames come out identical.
      const uint32_t ly = y % 24;
      // edge is the distance to the nearest side of the frame: 0 on the outline, which is
      // translucent, 1 to 7 inside the fixed border, darkening by 0x080808 a step (edge 7 gives
      // 0xFF7888A8), and 8 or more in the flat centre.
      const uint32_t edge = std::min(std::min(x, 23 - x), std::min(ly, 23 - ly));
      picture->row(y)[x] = edge == 0 ? 0x80303850 : (edge < 8 ? 0xFFB0C0E0 - edge * 0x00080808 : 0xFFE8ECF4);
    }
  picture->setHasAlpha(true);
  return picture;
}

// A 16 × 16 icon with alpha.
std::shared_ptr<Facet::Picture> icon()
{
  auto picture = std::make_shared<Facet::Picture>();
  picture->allocate(16, 16);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x)
      picture->row(y)[x] = ((x + y) % 5 == 0 ? 0x60000000u : 0xFF000000u) | (x * 16) << 16 | (y * 16) << 8 | 0x80;
  picture->setHasAlpha(true);
  return picture;
}

class BenchResources : public IStyleResources {
public:
  // Every stream request gets nullptr; fonts and pictures come from the overrides below instead.
  std::shared_ptr<Orbis::Stream> getResourceStream(const std::string&, eResourceKind, bool) override { return nullptr; }
  std::shared_ptr<Facet::Font> findFont(const Facet::FontDescription& description) override
  {
    // Fonts are cached per requested description, so the first lookup creates one from resource 1
    // and later lookups share it; the map key keeps the caller's description, and only the copy
    // used for creation has its resource id replaced.
    auto& font = m_fonts[description];
    if (!font) {
      Facet::FontDescription fromResource = description;
      fromResource.resourceId = 1;
      font = Facet::Font::createFromResource(fromResource);
    }
    return font;
  }
  std::shared_ptr<LazyPicture> createPictureReference(const std::string& name,
                                                      const Facet::PictureProperties& properties) override
  {
    // Any name other than "skin" yields the icon.
    auto picture = name == "skin" ? skin() : icon();
    // The style's properties are copied over the picture's PictureProperties part, and the alpha
    // flag set by skin() or icon() is saved beforehand and put back afterwards, so the generator's
    // value is the one kept.
    const bool alpha = picture->hasAlpha();
    static_cast<Facet::PictureProperties&>(*picture) = properties;
    picture->setHasAlpha(alpha);
    return LazyPicture::fromPicture(picture);
  }

private:
  std::map<Facet::FontDescription, std::shared_ptr<Facet::Font>> m_fonts;
};

// Buttons use the two-frame skin with the same 8-pixel fixed borders drawn into it; icon labels
// put the 16-pixel icon at 3, 9, inside the 22-pixel left margin, as the direct-canvas benchmark
// does by hand; Bar's background is the colour the other scenes fill with first.
constexpr const char* kSheet =
    "Bar { background-color: rgb(244, 246, 250); }"
    "Button { image: url(\"skin\"); animations: 2; fixed-top: 8; fixed-bottom: 8; fixed-left: 8; fixed-right: 8;"
    "  foreground-color: rgb(20, 24, 34); horizontal-alignment: center; }"
    "Label { background-color: rgb(255, 255, 255); background-border-color: rgb(200, 204, 214);"
    "  foreground-color: rgb(30, 34, 44); margin-left: 22; }"
    "Label.icon { image: url(\"icon\"); picture-includes-margin: true; relative-left: 3; relative-top: 9; }"
    "MultilineLabel { background-color: no; foreground-color: rgb(70, 74, 84); }";

// 40 widgets in a grid: buttons, icon labels, plain labels and wrapped texts in turn.
struct Scene {
  // resources is declared before sheet, so it exists when sheet is built with its address and is
  // destroyed after it.
  BenchResources resources;
  std::shared_ptr<StyleSheet> sheet = std::make_shared<StyleSheet>(&resources);
  Pane pane;
  BackgroundDrawingCanvas canvas;

  explicit Scene(float scale)
  {
    sheet->loadString(kSheet);
    pane.setStyleSheet(sheet);
    pane.setSize(kWidth, kHeight);
    canvas.setScale(scale);
    canvas.setSize({kWidth, kHeight});
    auto root = std::make_shared<Bar>();
    root->init(Bar::kTopToBottom, "");
    pane.setRootWidget(root);
    // Cells are 125 × 42 and each widget is inset 4 pixels on every side, giving 117 × 34; widget
    // 7 (column 2, row 1) sits at 254, 46.
    const int32_t cellWidth = kWidth / kColumns;
    const int32_t cellHeight = kHeight / kRows;
    for (int i = 0; i < kColumns * kRows; ++i) {
      Widget::Ptr widget;
      const std::string text = "Item " + std::to_string(i + 1);
      // i % 4 picks a button, an icon label, a plain label and a wrapped text in turn, ten of
      // each.
      switch (i % 4) {
      case 0: {
        auto button = std::make_shared<Button>();
        root->addChild(button);
        button->init(text, "");
        widget = button;
        break;
      }
      case 1:
      case 2: {
        auto label = std::make_shared<Label>();
        root->addChild(label);
        label->init(text + " of the list", i % 4 == 1 ? "icon" : "");
        widget = label;
        break;
      }
      default: {
        auto label = std::make_shared<MultilineLabel>();
        root->addChild(label);
        label->setStyleClass("");
        label->setText("A wrapped text of several words");
        widget = label;
        break;
      }
      }
      widget->setExplicitPosition(true);
      widget->setPosition((i % kColumns) * cellWidth + 4, (i / kColumns) * cellHeight + 4);
      widget->setSize(cellWidth - 8, cellHeight - 8);
    }
    // The tree is updated once here, so that pass is done before any timing starts.
    pane.update();
  }
};

void BM_FullRepaint(benchmark::State& state)
{
  // The argument is the display scale, 1 or 2, given to the canvas.
  Scene scene(static_cast<float>(state.range(0)));
  const Facet::Region everything;
  for (auto _ : state) {
    // Each iteration marks the whole pane for repaint, runs the update pass and paints into the
    // canvas, so one full frame is timed; passing the pixels to DoNotOptimize keeps the work from
    // being dropped.
    scene.pane.repaintAll();
    scene.pane.update();
    scene.pane.paint(scene.canvas, everything);
    benchmark::DoNotOptimize(scene.canvas.getPixels());
  }
}
BENCHMARK(BM_FullRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_IdleTick(benchmark::State& state)
{
  // Scale 1 only, since nothing is painted: each tick times the timers and an update pass, after
  // the constructor's update already ran.
  Scene scene(1.0f);
  for (auto _ : state) {
    scene.pane.timerTick();
    Facet::Region dirty = scene.pane.update();
    benchmark::DoNotOptimize(dirty);
  }
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// The same kinds of drawing without the widget tree: 40 nine-slices or fills with text.
void BM_DirectCanvasScene(benchmark::State& state)
{
  BenchResources resources;
  BackgroundDrawingCanvas canvas;
  canvas.setScale(static_cast<float>(state.range(0)));
  canvas.setSize({kWidth, kHeight});
  // The skin gets by hand the settings the style sheet gives buttons: two frames and 8-pixel fixed
  // borders on all sides.
  auto button = skin();
  button->setFrameCount(2);
  button->setFixedVertical(true);
  button->setFixedHorizontal(true);
  button->setFixedTop(8);
  button->setFixedBottom(8);
  button->setFixedLeft(8);
  button->setFixedRight(8);
  LazyPicture buttonReference([button](float) { return button; });
  // The icon source yields a picture only at scale 1; at scale 2 it returns null.
  LazyPicture iconReference([](float scale) { return scale == 1.0f ? icon() : nullptr; });
  Facet::FontDescription description;
  description.size = 12;
  auto font = resources.findFont(description);
  const int32_t cellWidth = kWidth / kColumns;
  const int32_t cellHeight = kHeight / kRows;
  for (auto _ : state) {
    // The background is Bar's rgb(244, 246, 250).
    canvas.fillRect({0, 0, kWidth, kHeight}, 0xFFF4F6FA);
    for (int i = 0; i < kColumns * kRows; ++i) {
      const Facet::Rect cell = Facet::Rect::fromSize((i % kColumns) * cellWidth + 4, (i / kColumns) * cellHeight + 4,
                                                     cellWidth - 8, cellHeight - 8);
      // Unlike the widget scene, cells alternate only two kinds: even cells a nine-slice, odd
      // cells a white framed box with the icon at 3, 9, twenty of each, with text in every cell.
      if (i % 2 == 0) {
        canvas.drawPicture(cell, buttonReference, 0, nullptr, false);
      } else {
        canvas.fillRect(cell, 0xFFFFFFFF);
        canvas.frameRect(cell, 0xFFC8CCD6);
        canvas.drawPicture(CanvasPoint{cell.left + 3, cell.top + 9}, iconReference, 0, nullptr, false);
      }
      canvas.drawText("Item of the list", cell, *font, 0xFF1E222C, 0x1000, false);
    }
    benchmark::DoNotOptimize(canvas.getPixels());
  }
}
BENCHMARK(BM_DirectCanvasScene)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// pixman doing the fills and the nine-slices of the direct scene (without text and icons), as
// a yardstick for the composition part of a frame.
void BM_PixmanFillsAndNineSlices(benchmark::State& state)
{
  auto picture = skin();
  std::vector<uint32_t> target(size_t{kWidth} * kHeight);
  // pixman wraps the vector's memory with a stride of 628 × 4 bytes, so the vector must outlive
  // destination, which is unreffed before the function returns.
  pixman_image_t* destination = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, target.data(), kWidth * 4);
  // Only the first 24-row frame is read: source offsets stop at 16 and tiles are at most 8 pixels.
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, 24, 48, picture->pixels(), 24 * 4);
  // pixman colours have 16 bits per channel, so each 8-bit value is doubled: 0xF4F4 is 244 × 257.
  const pixman_color_t background{0xF4F4, 0xF6F6, 0xFAFA, 0xFFFF};
  const pixman_color_t white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  const int32_t cellWidth = kWidth / kColumns;
  const int32_t cellHeight = kHeight / kRows;
  for (auto _ : state) {
    pixman_rectangle16_t whole{0, 0, kWidth, kHeight};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, destination, &background, 1, &whole);
    for (int i = 0; i < kColumns * kRows; ++i) {
      const int32_t x = (i % kColumns) * cellWidth + 4;
      const int32_t y = (i / kColumns) * cellHeight + 4;
      const int32_t w = cellWidth - 8;
      const int32_t h = cellHeight - 8;
      // Odd cells get only the white fill here; the nine-slice is drawn for even cells.
      if (i % 2 != 0) {
        pixman_rectangle16_t cell{int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, destination, &white, 1, &cell);
        continue;
      }
      // Corners once, edges and centre repeated, as the canvas tiles them.
      const int32_t sx[4] = {0, 8, 16, 24};
      // dx and dy split the cell into 8-pixel corners and a middle span; with w = 117 the middle
      // is 101 pixels, tiled as 12 full tiles plus a 5-pixel one, and with h = 34 it is 18, tiled
      // as 8, 8 and 2, so one button takes 15 × 5 = 75 composites and the scene 1500.
      const int32_t dx[4] = {x, x + 8, x + w - 8, x + w};
      const int32_t dy[4] = {y, y + 8, y + h - 8, y + h};
      // sx serves for both axes because the frame is square, and std::min cuts the last tile of
      // each span short.
      for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
          for (int32_t ty = dy[row]; ty < dy[row + 1]; ty += 8)
            for (int32_t tx = dx[column]; tx < dx[column + 1]; tx += 8)
              pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, destination, sx[column], sx[row], 0, 0, tx, ty,
                                       std::min(8, dx[column + 1] - tx), std::min(8, dy[row + 1] - ty));
    }
    benchmark::DoNotOptimize(target.data());
  }
  pixman_image_unref(source);
  pixman_image_unref(destination);
}
BENCHMARK(BM_PixmanFillsAndNineSlices)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
