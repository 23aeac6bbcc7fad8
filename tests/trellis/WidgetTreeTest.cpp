// The update pass, repaint collection and paint walk of a pane, and the tree operations that
// feed them.
#include "tests/trellis/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;
using Kelo::Facet::Rect;
using Kelo::Facet::Region;
namespace Flag = Kelo::Trellis::WidgetFlag;

namespace {

// A 200 × 100 pane whose root holds a at (10, 10), sized 50 × 30, and inside a the probe inner at
// (5, 5), sized 20 × 10. The closing update leaves no dirty flags for the tests.
struct SmallTree {
  EventLog log;
  Pane pane;
  std::shared_ptr<ProbeWidget> root = std::make_shared<ProbeWidget>(&log);
  std::shared_ptr<ProbeWidget> a;
  std::shared_ptr<ProbeWidget> inner;

  SmallTree()
  {
    pane.setSize(200, 100);
    pane.setRootWidget(root, InternedName("root"));
    a = addProbe(*root, "a", &log, {10, 10, 60, 40});
    inner = addProbe(*a, "inner", &log, {5, 5, 25, 15});
    pane.update();
  }
};

TEST(WidgetTree, NewWidgetStartsWithItsInitialFlags)
{
  ProbeWidget widget;
  // The literal is the constructor's whole flag word, so any change to a default flag must update
  // it.
  EXPECT_EQ(widget.getFlags(), 0x8303Du);
  EXPECT_EQ(widget.getMinimumSize(), (Kelo::Facet::Size{0, 0}));
  widget.setStyleClass("Panel");
  EXPECT_EQ(widget.getSize(), (Kelo::Facet::Size{18, 18}));
}

TEST(WidgetTree, SetSizeKeepsTheLimits)
{
  ProbeWidget widget;
  widget.setMinimumSize(0, 18);
  widget.setSize(100, 10);
  // The width 100 passes unchanged, while the height 10 is raised to the minimum 18.
  EXPECT_EQ(widget.getSize(), (Kelo::Facet::Size{100, 18}));
  // With maximum (50, 0) the width is capped at 50, but the height still reaches 18, so a 0 does
  // not cap it.
  widget.setMaximumSize(50, 0);
  widget.setSize(100, 10);
  EXPECT_EQ(widget.getSize(), (Kelo::Facet::Size{50, 18}));
  // A maximum below the minimum wins.
  widget.setMaximumSize(50, 12);
  // Setting the limit reapplies it to the current size: 18 drops to 12 without another setSize.
  EXPECT_EQ(widget.getHeight(), 12);
}

TEST(WidgetTree, AbsoluteAndVisibleRectangles)
{
  SmallTree tree;
  // This is a's origin plus inner's position: 10 + 5 = 15 on both axes, and 20 × 10 ends at 35,
  // 25.
  EXPECT_EQ(tree.inner->getRect(), (Rect{15, 15, 35, 25}));
  tree.a->setMargins(3, 4, 0, 0);
  tree.a->setChildOffset(-10, 0);
  tree.inner->setPosition(-5, 0);
  tree.pane.update();
  // Content origin (10 + 3 − 10, 10 + 4); the part left of a's content area is clipped away.
  EXPECT_EQ(tree.inner->getRect(), (Rect{-2, 14, 18, 24}));
  EXPECT_EQ(tree.inner->getVisibleRect(), (Rect{13, 14, 18, 24}));
  tree.inner->setFreeFloating(true);
  tree.pane.update();
  // Free floating lifts the clip, so the visible rect equals the full rect again.
  EXPECT_EQ(tree.inner->getVisibleRect(), (Rect{-2, 14, 18, 24}));
}

// Every change that needs a style or a layout asks the pane for an update.
struct UpdateRequestCase {
  const char* name;
  void (*change)(ProbeWidget& widget);
};

const UpdateRequestCase kUpdateRequests[] = {
    {"Attribute", [](ProbeWidget& w) { w.setAttribute("state", "busy"); }},
    {"StyleClass", [](ProbeWidget& w) { w.setStyleClass("Other"); }},
    {"Visibility", [](ProbeWidget& w) { w.setVisible(false); }},
    {"Size", [](ProbeWidget& w) { w.setSize(70, 30); }},
    {"Position", [](ProbeWidget& w) { w.setPosition(1, 2); }},
    {"Margins", [](ProbeWidget& w) { w.setMargins(1, 1, 1, 1); }},
};

class UpdateRequest : public testing::TestWithParam<UpdateRequestCase> {};

TEST_P(UpdateRequest, SetsTheUpdateBit)
{
  SmallTree tree;
  // ASSERT stops the case if the fixture left work pending, since the check below would then prove
  // nothing.
  ASSERT_EQ(tree.pane.peekDirtyFlags(), 0u);
  GetParam().change(*tree.a);
  EXPECT_TRUE(tree.pane.peekDirtyFlags() & Pane::kUpdateNeeded);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateRequest, testing::ValuesIn(kUpdateRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WidgetTree, AttributeChangeReappliesTheStyleOfTheSubtree)
{
  SmallTree tree;
  // The counts are taken after the fixture's update, so they measure only what the attribute
  // change causes.
  const int aBefore = tree.a->applyStyleCount;
  const int innerBefore = tree.inner->applyStyleCount;
  const int rootBefore = tree.root->applyStyleCount;
  tree.a->setAttribute("state", "busy");
  tree.pane.update();
  EXPECT_EQ(tree.a->applyStyleCount, aBefore + 1);
  EXPECT_EQ(tree.inner->applyStyleCount, innerBefore + 1);
  // The change restyles a and its descendant, but not the ancestor above it.
  EXPECT_EQ(tree.root->applyStyleCount, rootBefore);
  // The same value again changes nothing.
  tree.a->setAttribute("state", "busy");
  // This is checked without an update, so the repeated value made no request at all.
  EXPECT_EQ(tree.pane.peekDirtyFlags(), 0u);
}

TEST(WidgetTree, HiddenWidgetVanishesWithItsStates)
{
  SmallTree tree;
  tree.a->logAttach = true;
  tree.inner->logAttach = true;
  tree.a->setFlag(Flag::Focusable, true);
  tree.inner->setFlag(Flag::InputCapable, true);
  Inject::move(tree.pane, 20, 20);
  // (20, 20) lies in inner's 15..35 × 15..25, so the press makes inner the pressed widget and,
  // since it is InputCapable, the input widget.
  Inject::button(tree.pane, 20, 20, 1);
  ASSERT_EQ(tree.pane.getPressed(), tree.inner.get());
  ASSERT_EQ(tree.pane.getInput(), tree.inner.get());
  tree.log.clear();
  tree.a->setVisible(false);
  tree.pane.update();
  EXPECT_EQ(tree.log.text(), "a:detach inner:detach");
  EXPECT_EQ(tree.pane.getHovered(), nullptr);
  EXPECT_EQ(tree.pane.getPressed(), nullptr);
  EXPECT_EQ(tree.pane.getFocus(), nullptr);
  EXPECT_EQ(tree.pane.getInput(), nullptr);
  // inner's own visibility is unchanged, yet it loses both flags along with its ancestor.
  EXPECT_FALSE(tree.inner->hasFlags(Flag::Attached));
  EXPECT_FALSE(tree.inner->hasFlags(Flag::EffectivelyVisible));
  tree.log.clear();
  tree.a->setVisible(true);
  tree.pane.update();
  EXPECT_EQ(tree.log.text(), "a:attach inner:attach");
  EXPECT_EQ(tree.pane.hitTest({20, 20}), tree.inner.get());
}

TEST(WidgetTree, RemovedSubtreeLeavesThePane)
{
  SmallTree tree;
  tree.inner->logAttach = true;
  Inject::move(tree.pane, 20, 20);
  ASSERT_EQ(tree.pane.getHovered(), tree.inner.get());
  tree.log.clear();
  // Removal detaches at once, without an update, and drops the hover that pointed into the
  // subtree.
  tree.root->removeChild(tree.a.get());
  // a does not log attach changes, so only inner's detach shows.
  EXPECT_EQ(tree.log.text(), "inner:detach");
  EXPECT_EQ(tree.inner->getPane(), nullptr);
  EXPECT_EQ(tree.a->getParent(), nullptr);
  EXPECT_EQ(tree.pane.getHovered(), nullptr);
  EXPECT_TRUE(tree.root->getChildren().empty());
}

TEST(WidgetTree, DisablingTheParentDisablesTheSubtree)
{
  SmallTree tree;
  tree.a->setEnabled(false);
  EXPECT_FALSE(tree.inner->isEffectivelyEnabled());
  // Only a was disabled; inner's effective state and its eEnabled style state follow the ancestor.
  EXPECT_FALSE(tree.inner->styleStates()[tStateSelector::eEnabled]);
  tree.a->setEnabled(true);
  EXPECT_TRUE(tree.inner->isEffectivelyEnabled());
}

// A widget that asks for another update from every update never settles.
class RestlessProbe : public ProbeWidget {
public:
  using ProbeWidget::ProbeWidget;
  void onUpdated() override
  {
    ++updates;
    // Making the style stale again gives every round new work, so the pass never settles by
    // itself.
    markStyleStale();
  }
  int updates = 0;
};

TEST(WidgetTree, UpdateStopsAfterFiveRoundsAndGoesOnAtTheNextCall)
{
  Pane pane;
  pane.setSize(50, 50);
  auto restless = std::make_shared<RestlessProbe>();
  pane.setRootWidget(restless, InternedName("restless"));
  restless->updates = 0;
  restless->markStyleStale();
  pane.update();
  // One call stops after kMaxUpdateRounds rounds and leaves the update flag set.
  EXPECT_EQ(restless->updates, Pane::kMaxUpdateRounds);
  EXPECT_TRUE(pane.peekDirtyFlags() & Pane::kUpdateNeeded);
  pane.update();
  EXPECT_EQ(restless->updates, 2 * Pane::kMaxUpdateRounds);
}

TEST(WidgetTree, RepaintCollection)
{
  SmallTree tree;
  EXPECT_TRUE(tree.pane.update().isEmpty()) << "an idle update repaints nothing";
  tree.inner->requestRepaint();
  EXPECT_EQ(tree.pane.update().rects(), (std::vector<Rect>{{15, 15, 35, 25}}));
  // A parent's request covers its children's.
  tree.inner->requestRepaint();
  tree.a->requestRepaint();
  // inner lies inside a's 10, 10 to 60, 40, so one rect for a covers both.
  EXPECT_EQ(tree.pane.update().rects(), (std::vector<Rect>{{10, 10, 60, 40}}));
  // A move repaints the old and the new place.
  tree.inner->setPosition(25, 5);
  const Region moved = tree.pane.update();
  // The old place starts at x 15. The new one runs from 10 + 25 = 35 to 55, so x 54 is inside it.
  EXPECT_TRUE(moved.intersects({15, 15, 16, 16}));
  EXPECT_TRUE(moved.intersects({54, 15, 55, 16}));
  EXPECT_FALSE(moved.intersects({100, 50, 200, 100}));
}

TEST(WidgetTree, RepaintRequestsAreTrimmedToThePane)
{
  SmallTree tree;
  // a now spans 180..230 × 80..110, which reaches past the 200 × 100 pane.
  tree.a->setPosition(180, 80);
  tree.pane.update();
  tree.a->requestRepaint();
  EXPECT_EQ(tree.pane.update().bounds(), (Rect{180, 80, 200, 100}));
}

TEST(WidgetTree, RequestsWithoutPaneAreDropped)
{
  ProbeWidget lonely;
  // With no pane, nothing records these calls and the widget stays detached.
  lonely.requestRepaint();
  lonely.setAttribute("x", "y");
  lonely.setTimer(3);
  EXPECT_EQ(lonely.getPane(), nullptr);
}

// The paint walk: background pass, children in paint order, foreground pass; only widgets that
// meet the dirty region; the canvas origin at each widget's absolute origin.
class PaintingProbe : public ProbeWidget {
public:
  PaintingProbe(EventLog* log, std::vector<std::string>* painted) : ProbeWidget(log), m_painted(painted) {}
  void paint(const PaintContext& context) override
  {
    const auto origin = context.canvas.getOrigin();
    m_painted->push_back(getId().text() + (context.pass == ePaintPass::eForeground ? ".fg@" : "@") +
                         std::to_string(origin.x) + "," + std::to_string(origin.y));
  }

private:
  std::vector<std::string>* m_painted;
};

TEST(WidgetTree, PaintWalk)
{
  std::vector<std::string> painted;
  Pane pane;
  pane.setSize(200, 100);
  auto root = std::make_shared<PaintingProbe>(nullptr, &painted);
  pane.setRootWidget(root, InternedName("root"));
  const auto add = [&](Widget& parent, const char* id, Rect rect) {
    auto child = std::make_shared<PaintingProbe>(nullptr, &painted);
    parent.addChild(child, id);
    child->setExplicitPosition(true);
    child->setPosition(rect.left, rect.top);
    child->setSize(rect.width(), rect.height());
    return child;
  };
  auto top = add(*root, "top", {10, 10, 50, 50});
  auto low = add(*root, "low", {20, 20, 60, 60});
  auto far = add(*root, "far", {150, 10, 190, 50});
  auto hidden = add(*root, "hidden", {10, 10, 50, 50});
  // A z-index of 1 paints top after low, although top was added first.
  top->setZIndex(1);
  top->setFlag(Flag::PaintForeground, true);
  hidden->setVisible(false);
  pane.update();

  RecordingCanvas canvas;
  canvas.scale = 2.0f;
  pane.paint(canvas, Region(Rect{0, 0, 100, 100}));
  // far at x 150 misses the dirty 0..100 square, and hidden is skipped. top's foreground pass
  // follows its background pass.
  EXPECT_EQ(painted, (std::vector<std::string>{"root@0,0", "low@20,20", "top@10,10", "top.fg@10,10"}));
  EXPECT_EQ(pane.getPictureScale(), 2.0f);
  EXPECT_EQ(canvas.origin, (CanvasPoint{0, 0}));

  painted.clear();
  pane.paint(canvas, Region());
  // The five are root, low, top, top.fg and far; hidden is still left out.
  EXPECT_EQ(painted.size(), 5u) << "an empty region paints the whole root";

  painted.clear();
  top->setFlag(Flag::PaintBackground, false);
  pane.paint(canvas, Region(Rect{0, 0, 15, 15}));
  // The 0..15 square meets root and top but not low, which starts at 20. top now paints only its
  // foreground.
  EXPECT_EQ(painted, (std::vector<std::string>{"root@0,0", "top.fg@10,10"}));
}

TEST(WidgetTree, PaintContextPiecesStayInsideDirtyAndVisibleParts)
{
  RecordingCanvas canvas;
  Region dirty;
  dirty.add({0, 0, 15, 100});
  dirty.add({40, 0, 100, 100});
  const PaintContext context{canvas, dirty, Rect{10, 10, 50, 30}, ePaintPass::eBackground, 1.0f, CanvasPoint{10, 10}};
  // The widget rect {0, 0, 40, 20} moves by the origin to 10, 10 .. 50, 30. The dirty parts, up to
  // x 15 and from x 40, leave 10..15 and 40..50. In widget terms these are 0..5 and 30..40.
  EXPECT_EQ(context.pieces({0, 0, 40, 20}), (std::vector<Rect>{{0, 0, 5, 20}, {30, 0, 40, 20}}));
  // Shifted to 22..30, this rect falls between the two dirty parts.
  EXPECT_TRUE(context.pieces({12, 0, 20, 20}).empty());
}

TEST(WidgetTree, FrameTicksReachOnlyTickingWidgetsAfterTheirUpdate)
{
  SmallTree tree;
  tree.inner->setFrameTicks(true);
  // Turning ticks on counts inner among root's ticking descendants.
  EXPECT_EQ(tree.root->getFrameTickDescendants(), 1);
  // The move causes the rectangle update after which one tick is pending.
  tree.inner->setPosition(6, 6);
  tree.pane.update();
  tree.log.clear();
  RecordingCanvas canvas;
  tree.pane.paint(canvas, Region());
  EXPECT_EQ(tree.log.text(), "inner:frame");
  tree.log.clear();
  tree.pane.paint(canvas, Region());
  EXPECT_EQ(tree.log.text(), "") << "a tick is pending only after a rectangle update";
  tree.root->removeChild(tree.a.get());
  // Removing a, which holds inner, takes the count back to 0.
  EXPECT_EQ(tree.root->getFrameTickDescendants(), 0);
}

} // namespace
