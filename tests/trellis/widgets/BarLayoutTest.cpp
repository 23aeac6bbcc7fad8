// Bar layout as text: a tree and a sheet go in, the laid-out tree comes out as one line per
// widget ("id x,y wxh" in pane coordinates), compared with the expected dump.
#include "tests/trellis/WidgetTestSupport.h"

#include "trellis/style/StyleErrorListeners.h"
#include "trellis/style/StyleSheet.h"
#include "trellis/widgets/Bar.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;

namespace {

// A pane with its own sheet and a root bar of the pane's size.
struct LayoutFixture {
  Pane pane;
  std::shared_ptr<StyleSheet> sheet = std::make_shared<StyleSheet>();
  std::shared_ptr<Bar> root = std::make_shared<Bar>();

  // The sheet is loaded and handed to the pane before the root is attached, so the root and
  // children added later are styled by it. A load failure is a non-fatal expectation, so the case
  // still runs.
  LayoutFixture(const char* sheetText, int32_t direction, int32_t width, int32_t height)
  {
    EXPECT_TRUE(sheet->loadString(sheetText));
    pane.setStyleSheet(sheet);
    pane.setSize(width, height);
    root->init(direction, "");
    pane.setRootWidget(root, InternedName("root"));
  }

  // Adds the child under id. The sheets match that id with *#id, and the dump prints it.
  std::shared_ptr<ProbeWidget> probe(Widget& parent, const char* id)
  {
    auto widget = std::make_shared<ProbeWidget>();
    parent.addChild(widget, id);
    return widget;
  }
  std::shared_ptr<Bar> bar(Widget& parent, const char* id, int32_t direction)
  {
    auto widget = std::make_shared<Bar>();
    widget->init(direction, "");
    parent.addChild(widget, id);
    return widget;
  }
  // update runs the layout pass, then dumpTree prints each widget indented under its parent.
  std::string layOut()
  {
    pane.update();
    return dumpTree(*root);
  }
};

// build adds the children once the fixture exists, and expected is the whole dump after one
// update.
struct LayoutCase {
  const char* name;
  const char* sheet;
  int32_t direction;
  int32_t width;
  int32_t height;
  std::function<void(LayoutFixture&)> build;
  const char* expected;
};

const auto twoProbes = [](LayoutFixture& f) {
  f.probe(*f.root, "a");
  f.probe(*f.root, "b");
};
const auto threeProbes = [](LayoutFixture& f) {
  f.probe(*f.root, "a");
  f.probe(*f.root, "b");
  f.probe(*f.root, "c");
};

// With margin 5 and spacing 4, top to bottom puts a at y 5 with width 100-2*5=90 and b at
// 5+20+4=29. Bottom to top puts a at 100-5-20=75 and b at 75-4-30=41. Left to right has breadth
// 50-10=40 and b at 5+30+4=39. Right to left puts a at 200-5-30=165 and b at 165-4-40=121. Outer
// margins count on both sides, so b's y is 3+20+3+2=28.
const LayoutCase kLayoutCases[] = {
    {"TopToBottom", "Bar { margin: 5; spacing: 4; } *#a { height: 20; } *#b { height: 30; }", Bar::kTopToBottom, 100,
     100, twoProbes,
     "root 0,0 100x100\n"
     "  a 5,5 90x20\n"
     "  b 5,29 90x30\n"},
    {"BottomToTop", "Bar { margin: 5; spacing: 4; } *#a { height: 20; } *#b { height: 30; }", Bar::kBottomToTop, 100,
     100, twoProbes,
     "root 0,0 100x100\n"
     "  a 5,75 90x20\n"
     "  b 5,41 90x30\n"},
    {"LeftToRight", "Bar { margin: 5; spacing: 4; } *#a { width: 30; } *#b { width: 40; }", Bar::kLeftToRight, 200, 50,
     twoProbes,
     "root 0,0 200x50\n"
     "  a 5,5 30x40\n"
     "  b 39,5 40x40\n"},
    {"RightToLeft", "Bar { margin: 5; spacing: 4; } *#a { width: 30; } *#b { width: 40; }", Bar::kRightToLeft, 200, 50,
     twoProbes,
     "root 0,0 200x50\n"
     "  a 165,5 30x40\n"
     "  b 121,5 40x40\n"},
    {"OuterMargins",
     "Bar { spacing: 2; } *#a { height: 20; outer-margin: 3; } *#b { height: 10; outer-margin-left: 7; }",
     Bar::kTopToBottom, 100, 100, twoProbes,
     "root 0,0 100x100\n"
     "  a 3,3 94x20\n"
     "  b 7,28 93x10\n"},
    {"SpacingNo", "Bar { spacing: no; } *#a { height: 20; } *#b { height: 30; }", Bar::kTopToBottom, 100, 100,
     twoProbes,
     "root 0,0 100x100\n"
     "  a 0,0 100x20\n"
     "  b 0,20 100x30\n"},
    {"FlexibleChildTakesTheRest", "Bar { margin: 5; spacing: 4; } *#a { width: 30; } *#c { width: 20; }",
     Bar::kLeftToRight, 200, 40,
     [](LayoutFixture& f) {
       // b takes what is left: 200 minus margins 10, widths 30 and 20, and two spacings of 4 gives
       // 132. c then starts at 39+132+4=175.
       threeProbes(f);
       f.root->setFlexibleChild(1);
     },
     "root 0,0 200x40\n"
     "  a 5,5 30x30\n"
     "  b 39,5 132x30\n"
     "  c 175,5 20x30\n"},
    {"InvisibleChildTakesNoSpace", "*#a { height: 20; } *#b { height: 30; } *#c { height: 10; }", Bar::kTopToBottom,
     100, 100,
     [](LayoutFixture& f) {
       // The hidden child stays in the dump, but c follows a directly at y 20.
       threeProbes(f);
       f.root->getChildren()[1]->setVisible(false);
     },
     "root 0,0 100x100\n"
     "  a 0,0 100x20\n"
     "  b hidden\n"
     "  c 0,20 100x10\n"},
    {"ExplicitlyPlacedChildIsSkipped",
     "Bar { margin: 5; } *#a { height: 20; } *#b { x: 50; y: 60; width: 20; height: 30; } *#c { height: 10; }",
     Bar::kTopToBottom, 100, 100, threeProbes,
     "root 0,0 100x100\n"
     "  a 5,5 90x20\n"
     "  b 55,65 20x30 explicit\n"
     "  c 5,25 90x10\n"},
    {"MaximumHeightIsKept", "Bar { margin: 5; } *#a { width: 30; max-height: 10; } *#b { width: 30; }",
     Bar::kLeftToRight, 200, 50, twoProbes,
     "root 0,0 200x50\n"
     "  a 5,5 30x10\n"
     "  b 35,5 30x40\n"},
    {"SetSizeKeepsTheMinimumHeight", "*#a { x: 0; min-height: 18; }", Bar::kTopToBottom, 200, 100,
     [](LayoutFixture& f) {
       // A later setSize cannot go below min-height, so a is dumped as 100x18. It is marked
       // explicit because the sheet gives it x.
       f.probe(*f.root, "a");
       f.pane.update();
       f.root->getChildren()[0]->setSize(100, 10);
     },
     "root 0,0 200x100\n"
     "  a 0,0 100x18 explicit\n"},
    {"BreadthFromChildren",
     "*#row { margin: 2; } *#a { width: 30; height: 20; } *#b { width: 30; height: 35; "
     "outer-margin-top: 2; }",
     Bar::kTopToBottom, 200, 100,
     [](LayoutFixture& f) {
       // row's height is its margins plus its tallest child with outer margin: 2+max(20,
       // 2+35)+2=41. b sits 2 lower than a because of its outer-margin-top.
       auto row = f.bar(*f.root, "row", Bar::kLeftToRight);
       row->setBreadthFromChildren();
       f.probe(*row, "a");
       f.probe(*row, "b");
     },
     "root 0,0 200x100\n"
     "  row 0,0 200x41\n"
     "    a 2,2 30x20\n"
     "    b 32,4 30x35\n"},
    {"NestedBars", "Bar { spacing: 1; } *#a { height: 10; } *#b { width: 40; } *#c { width: 50; }", Bar::kTopToBottom,
     120, 60,
     [](LayoutFixture& f) {
       // row comes after a and one spacing, at y 11. Its children are dumped in pane coordinates,
       // so they are at y 11 too, and c starts at 40+1=41.
       f.probe(*f.root, "a");
       auto row = f.bar(*f.root, "row", Bar::kLeftToRight);
       row->setMinimumSize(0, 20);
       f.probe(*row, "b");
       f.probe(*row, "c");
     },
     "root 0,0 120x60\n"
     "  a 0,0 120x10\n"
     "  row 0,11 120x20\n"
     "    b 0,11 40x20\n"
     "    c 41,11 50x20\n"},
};

class BarLayout : public testing::TestWithParam<LayoutCase> {};

// Each case builds a fresh fixture, so cases share no pane, sheet or cache.
TEST_P(BarLayout, DumpsAsExpected)
{
  const LayoutCase& c = GetParam();
  LayoutFixture fixture(c.sheet, c.direction, c.width, c.height);
  c.build(fixture);
  EXPECT_EQ(fixture.layOut(), c.expected);
}

// The case names become test-name suffixes, so they must be unique valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, BarLayout, testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Showing a hidden child takes effect at the next update: b returns between a and c, and c moves
// to 20+30=50.
TEST(BarLayoutChanges, ShownChildIsLaidOutAtTheNextUpdate)
{
  LayoutFixture f("*#a { height: 20; } *#b { height: 30; } *#c { height: 10; }", Bar::kTopToBottom, 100, 100);
  threeProbes(f);
  f.root->getChildren()[1]->setVisible(false);
  f.layOut();
  f.root->getChildren()[1]->setVisible(true);
  EXPECT_EQ(f.layOut(), "root 0,0 100x100\n"
                        "  a 0,0 100x20\n"
                        "  b 0,20 100x30\n"
                        "  c 0,50 100x10\n");
}

// Setting the attribute changes which rules match, and the next update picks up the larger height.
TEST(BarLayoutChanges, AttributeDrivenSizeChangesTheLayout)
{
  LayoutFixture f("*#a { height: 20; } *#a[size=big] { height: 40; } *#b { height: 10; }", Bar::kTopToBottom, 100, 100);
  twoProbes(f);
  f.layOut();
  f.root->getChildren()[0]->setAttribute("size", "big");
  EXPECT_EQ(f.layOut(), "root 0,0 100x100\n"
                        "  a 0,0 100x40\n"
                        "  b 0,40 100x10\n");
}

// arrangeChildren also works on the probe box: inner is placed inside box's margin, at 2,2. box
// has no height rule and is dumped with height 0.
TEST(BarLayoutChanges, ArrangeChildrenWorksForAnyWidget)
{
  LayoutFixture f("*#box { margin: 2; } *#inner { width: 10; }", Bar::kTopToBottom, 100, 100);
  auto box = f.probe(*f.root, "box");
  auto inner = f.probe(*box, "inner");
  f.layOut();
  Bar::arrangeChildren(*box, Bar::kLeftToRight, 0);
  EXPECT_EQ(f.layOut(), "root 0,0 100x100\n"
                        "  box 0,0 100x0\n"
                        "    inner 2,2 10x0\n");
}

TEST(BarLayoutChanges, UnknownDirectionLeavesChildrenInPlace)
{
  // The bar does not act on this direction value, so the position set by hand stays and only the
  // sheet's height applies.
  LayoutFixture f("*#a { height: 20; }", 0x2, 100, 100);
  auto a = f.probe(*f.root, "a");
  a->setPosition(7, 8);
  EXPECT_EQ(f.layOut(), "root 0,0 100x100\n"
                        "  a 7,8 0x20\n");
}

// The three reports of a sheet that sets what a bar computes itself.
struct ContradictionCase {
  const char* name;
  const char* sheet;
  int32_t direction;
  std::function<void(Bar&)> setup;
  std::vector<std::string> expected;
};

const ContradictionCase kContradictions[] = {
    {"BreadthOfHorizontalBar",
     "Probe { width: 5; }\nBar#row { height: 30; }",
     Bar::kLeftToRight,
     [](Bar& bar) { bar.setBreadthFromChildren(); },
     {"Layout contradiction - height of Bar row is given at line (StyleParser2::processString):2 of the stylesheet "
      "but also computed automatically by styleBreadthXXX!!!"}},
    {"BreadthOfVerticalBarIgnoresHeight",
     "Bar#row { height: 30; }",
     Bar::kTopToBottom,
     [](Bar& bar) { bar.setBreadthFromChildren(); },
     {}},
    {"FlexibleAndAutomaticLength",
     "Bar#row { spacing: 1; }",
     Bar::kTopToBottom,
     [](Bar& bar) {
       bar.setFlexibleChild(0);
       bar.setLengthAutomatic(true);
     },
     {" Layout contradiction - Bar row has a flexible element, but is also computed automatically by "
      "styleLengthXXX!!!"}},
    {"AutomaticLength",
     "\n\nBar#row { width: 80; }",
     Bar::kLeftToRight,
     [](Bar& bar) { bar.setLengthAutomatic(true); },
     {"Layout contradiction - width of Bar row is given at line (StyleParser2::processString):3 of the stylesheet "
      "but also computed automatically by styleLengthXXX!!!"}},
    {"NothingAutomatic", "Bar#row { width: 80; height: 20; }", Bar::kLeftToRight, nullptr, {}},
};

class BarContradiction : public testing::TestWithParam<ContradictionCase> {};

TEST_P(BarContradiction, IsReportedToTheStyleListeners)
{
  const ContradictionCase& c = GetParam();
  std::vector<std::string> reports;
  // The listener collects reports while the fixture lives. It is removed only after the inner
  // scope ends, so reports made while the widgets are destroyed are collected too.
  const uint64_t listener = addStyleErrorListener([&](const std::string& text) { reports.push_back(text); });
  {
    LayoutFixture f(c.sheet, Bar::kTopToBottom, 200, 100);
    auto row = f.bar(*f.root, "row", c.direction);
    // NothingAutomatic has no setup, and an empty std::function must not be called.
    if (c.setup)
      c.setup(*row);
    f.probe(*row, "a");
    f.layOut();
  }
  removeStyleErrorListener(listener);
  EXPECT_EQ(reports, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BarContradiction, testing::ValuesIn(kContradictions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BarStyle, HorizontalBarsMatchIsHorizontal)
{
  // The sheet matches bars by their isHorizontal attribute: the left-to-right bar takes height 33
  // and the top-to-bottom one does not.
  LayoutFixture f("Bar[isHorizontal=yes] { height: 33; }", Bar::kTopToBottom, 200, 100);
  auto row = f.bar(*f.root, "row", Bar::kLeftToRight);
  auto column = f.bar(*f.root, "column", Bar::kTopToBottom);
  f.layOut();
  EXPECT_EQ(row->getHeight(), 33);
  EXPECT_NE(column->getHeight(), 33);
}

} // namespace
