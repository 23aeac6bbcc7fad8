// The standard widgets painted from style sheets, compared with golden pictures under
// tests/data/trellis/golden. Regenerate on purpose with KELO_UPDATE_GOLDEN=1 and look at the
// pictures before committing them.
#include "TestPictures.h"
#include "tests/trellis/WidgetTestSupport.h"
#include "tests/trellis/paint/PaintTestSupport.h"

#include "trellis/widgets/Bar.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/Label.h"
#include "trellis/widgets/MultilineLabel.h"

#include <gtest/gtest.h>

namespace Kelo::Trellis {
namespace {

using Facet::Rect;
using namespace Kelo::Trellis::Test;

::testing::AssertionResult matchesGolden(const Facet::Picture& picture, const std::string& name)
{
  // Compares with the picture stored under the golden directory by that name.
  return Facet::Test::matchesGoldenIn(TRELLIS_GOLDEN_DIR, picture, name);
}

// Each test builds a fresh fixture. The skin (four frames, 12 × 48) and the 20-pixel mask are
// registered before any sheet is loaded, so url("skin") and url("mask") resolve.
class WidgetPaintGoldenTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    m_fixture.resources.pictures["skin"] = bevelSkin(4);
    m_fixture.resources.pictures["mask"] = roundMask(20);
  }
  std::shared_ptr<Bar> root(const char* sheet, int32_t width, int32_t height, float scale = 1.0f)
  {
    // The sheet and sizes go in first, so the root bar added next is styled by that sheet.
    m_fixture.setUp(sheet, width, height, scale);
    auto bar = std::make_shared<Bar>();
    bar->init(Bar::kTopToBottom, "");
    // The root bar is named "root", and the sheets' widget ids are matched against its children.
    m_fixture.pane.setRootWidget(bar, InternedName("root"));
    return bar;
  }
  template <typename Kind> std::shared_ptr<Kind> add(Widget& parent, const char* id, const char* text)
  {
    auto widget = std::make_shared<Kind>();
    // The widget is attached before init, so init runs with the widget already inside the pane's
    // tree.
    parent.addChild(widget, id);
    widget->init(text, "");
    return widget;
  }
  std::shared_ptr<MultilineLabel> addMultiline(Widget& parent, const char* id, const char* text)
  {
    auto widget = std::make_shared<MultilineLabel>();
    parent.addChild(widget, id);
    // A MultilineLabel takes its class and text through setters rather than an init call.
    widget->setStyleClass("");
    widget->setText(text);
    return widget;
  }

  PaintFixture m_fixture;
};

TEST_F(WidgetPaintGoldenTest, BorderAndFillOfAPartlyDirtyWidget)
{
  // "outline" has only a red border, "filled" is solid, and "bare" has a fully transparent border,
  // so of the three only the outline should show in the checked area.
  auto bar = root("Bar { background-color: no; }"
                  "*#outline { x: 10; y: 10; width: 60; height: 30; background-color: no;"
                  "  background-border-color: rgb(200, 0, 0); foreground-color: no; }"
                  "*#filled { x: 80; y: 10; width: 30; height: 30; background-color: rgb(40, 120, 200);"
                  "  background-border-color: rgb(0, 0, 0); foreground-color: no; }"
                  "*#bare { x: 10; y: 45; width: 100; height: 10; background-color: no;"
                  "  background-border-color: rgba(0, 0, 0, 0); foreground-color: no; }",
                  120, 60);
  add<Label>(*bar, "outline", "");
  add<Label>(*bar, "filled", "");
  add<Label>(*bar, "bare", "");
  // Layout happens here; the canvas is then cleared by hand, since paintRegion does no fill.
  m_fixture.pane.update();
  m_fixture.canvas.fill(0xFFFFFFFF);
  Facet::Region dirty;
  // The two rectangles cover every row left of x = 40, and x 90 to 119 from y = 20 downward. Only
  // the first of them reaches the outline.
  dirty.add({0, 0, 40, 60});
  dirty.add({90, 20, 120, 60});
  m_fixture.paintRegion(dirty);

  // Exactly the outline of the whole widget, and only where it is dirty.
  const Facet::Picture& picture = m_fixture.canvas.getPicture();
  // Only columns below 80 are checked, which leaves out "filled" at x 80 to 109.
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      const bool onOutline = x >= 10 && x < 70 && y >= 10 && y < 40 && (x == 10 || x == 69 || y == 10 || y == 39);
      // Outline pixels count only where dirty. (10, 20) must be rgb(200, 0, 0), while (50, 10)
      // lies on the outline but outside the region and stays white.
      const uint32_t expected = onOutline && x < 40 ? 0xFFC80000u : 0xFFFFFFFFu;
      ASSERT_EQ(picture.pixel(uint32_t(x), uint32_t(y)), expected) << x << ", " << y;
    }
  EXPECT_TRUE(matchesGolden(picture, "widgets_partly_dirty"));
}

TEST_F(WidgetPaintGoldenTest, PicturesWithFramesDisplacementAndDyeMasks)
{
  // Every label shares the 4-frame skin with 4-pixel fixed borders. The ids vary the frame index,
  // the margin, and whether the picture covers the margin; "natural" adds a displacement, and
  // "dyed" uses only a dye mask.
  auto bar = root("Bar { background-color: rgb(250, 250, 250); }"
                  "Label { foreground-color: no; background-color: no; image: url(\"skin\"); animations: 4;"
                  "  fixed-top: 4; fixed-bottom: 4; fixed-left: 4; fixed-right: 4; }"
                  "*#f0 { x: 4; y: 4; width: 50; height: 20; animation-index: 0; }"
                  "*#f1 { x: 58; y: 4; width: 30; height: 30; animation-index: 1; }"
                  "*#f2 { x: 92; y: 4; width: 24; height: 40; animation-index: 2; margin: 4; }"
                  "*#f3 { x: 4; y: 28; width: 50; height: 16; animation-index: 9; margin: 3;"
                  "  picture-includes-margin: true; }"
                  "*#natural { x: 4; y: 48; width: 40; height: 30; image: url(\"skin\");"
                  "  animations: 4; animation-index: 1; relative-left: 6; relative-top: 4;"
                  "  background-border-color: rgb(0, 0, 0); }"
                  "*#dyed { x: 58; y: 48; width: 30; height: 30; picture: no; dye-mask: url(\"mask\");"
                  "  dye-color: rgb(0, 120, 40); background-border-color: rgb(0, 0, 0); }",
                  120, 82);
  for (const char* id : {"f0", "f1", "f2", "f3", "natural", "dyed"})
    add<Label>(*bar, id, "");
  m_fixture.paint();
  EXPECT_TRUE(matchesGolden(m_fixture.canvas.getPicture(), "widgets_pictures"));
}

TEST_F(WidgetPaintGoldenTest, TextInEachAlignment)
{
  const char* horizontal[] = {"left", "center", "right"};
  const char* vertical[] = {"top", "center", "bottom"};
  std::string sheet = "Bar { background-color: rgb(255, 255, 255); }"
                      "Label { width: 60; height: 40; margin: 3; background-color: no;"
                      "  background-border-color: rgb(160, 160, 160); foreground-color: rgb(0, 0, 0); }"
                      "*#none { x: 4; y: 136; foreground-color: no; }";
  // The cell for row r and column c sits at x 4 + 64c and y 4 + 44r. For example, a5 (row 1,
  // column 2) is at x 132, y 48, right and centre aligned. The 60 × 40 labels leave 4-pixel gaps.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      sheet += "*#a" + std::to_string(row * 3 + column) + " { x: " + std::to_string(4 + column * 64) +
               "; y: " + std::to_string(4 + row * 44) + "; horizontal-alignment: " + horizontal[column] +
               "; vertical-alignment: " + vertical[row] + "; }";
  auto bar = root(sheet.c_str(), 200, 180);
  for (int i = 0; i < 9; ++i)
    add<Label>(*bar, ("a" + std::to_string(i)).c_str(), "Text");
  // A label whose text colour is "no" shows no text.
  add<Label>(*bar, "none", "Invisible");
  m_fixture.paint();
  EXPECT_TRUE(matchesGolden(m_fixture.canvas.getPicture(), "widgets_text_alignment"));
}

TEST_F(WidgetPaintGoldenTest, MultilineWrappingAndCutOff)
{
  // "wrapped" holds a long paragraph with a line break, "cut" gives four lines a 70-pixel box, and
  // "centred" checks centring of a two-line text.
  auto bar = root("Bar { background-color: rgb(255, 255, 255); }"
                  "MultilineLabel { background-color: no; background-border-color: rgb(160, 160, 160);"
                  "  foreground-color: rgb(20, 20, 20); line-spacing: 2; }"
                  "*#wrapped { x: 4; y: 4; width: 150; height: 134; }"
                  "*#cut { x: 160; y: 4; width: 110; height: 70; }"
                  "*#centred { x: 160; y: 78; width: 110; height: 60; horizontal-alignment: center;"
                  "  vertical-alignment: center; }",
                  276, 142);
  addMultiline(*bar, "wrapped",
               "The controller could not be switched into update mode. Unplug it, plug it in again "
               "and press RETRY.\nError 12/3 - see the manual.");
  addMultiline(*bar, "cut", "One line\nTwo lines\nThree lines\nFour lines");
  addMultiline(*bar, "centred", "Centred\nin the middle");
  m_fixture.paint();
  EXPECT_TRUE(matchesGolden(m_fixture.canvas.getPicture(), "widgets_multiline"));
}

TEST_F(WidgetPaintGoldenTest, ButtonNormalOverAndDown)
{
  auto bar = root("Bar { background-color: rgb(255, 255, 255); }"
                  "Button { width: 70; height: 24; image: url(\"skin\"); animations: 4; fixed-top: 4; fixed-bottom: 4; "
                  "fixed-left: 4; fixed-right: 4;"
                  "  foreground-color: rgb(30, 30, 60); horizontal-alignment: center; }"
                  "Button:over { animation-index: 1; }"
                  "Button:down { animation-index: 2; relative-top: 1; foreground-relative-top: 1; }",
                  240, 32);
  // Turned to left-to-right after creation, with 6 pixels between buttons, so the three buttons
  // sit side by side.
  bar->setDirection(Bar::kLeftToRight);
  bar->setSpacing(6);
  add<Button>(*bar, "normal", "Normal");
  add<Button>(*bar, "over", "Over");
  add<Button>(*bar, "down", "Down");
  m_fixture.pane.update();
  // Children 1 and 2 are the "over" and "down" buttons, in the order they were added. Their
  // rectangles are read only after the update has laid them out.
  const Rect over = m_fixture.pane.getRootWidget()->getChildren()[1]->getRect();
  const Rect down = m_fixture.pane.getRootWidget()->getChildren()[2]->getRect();
  // The pointer first moves onto the down button and presses there, 5 pixels inside its corner.
  Inject::move(m_fixture.pane, down.left + 5, down.top + 5);
  Inject::button(m_fixture.pane, down.left + 5, down.top + 5, 1);
  // The pressed button keeps its press while the pointer hovers another one.
  Inject::move(m_fixture.pane, over.left + 5, over.top + 5);
  m_fixture.paint();
  EXPECT_TRUE(matchesGolden(m_fixture.canvas.getPicture(), "widgets_button_looks"));
}

} // namespace
} // namespace Kelo::Trellis
