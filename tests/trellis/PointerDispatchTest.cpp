// Window input injected into a pane, and the widget events it must produce. The tree: a root
// (200 x 100) with two probes, a at (10, 10)–(60, 30) and b at (100, 10)–(160, 30).
#include "facet/dragdrop/DragRecord.h"
#include "tests/trellis/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;
namespace Flag = Kelo::Trellis::WidgetFlag;

namespace {

// Fixture shared by the dispatch tests. One log receives the events of root, a and b in the order
// they happen.
struct Tree {
  EventLog log;
  Pane pane;
  std::shared_ptr<ProbeWidget> root = std::make_shared<ProbeWidget>(&log);
  std::shared_ptr<ProbeWidget> a;
  std::shared_ptr<ProbeWidget> b;

  Tree()
  {
    pane.setSize(200, 100);
    pane.setRootWidget(root, InternedName("root"));
    a = addProbe(*root, "a", &log, {10, 10, 60, 30});
    b = addProbe(*root, "b", &log, {100, 10, 160, 30});
    // Both probes can take focus and repaint on hover; the focus tests rely on the first flag.
    a->setFlag(Flag::Focusable | Flag::HoverRepaint, true);
    b->setFlag(Flag::Focusable | Flag::HoverRepaint, true);
    // Lays the tree out before any input so that hit testing sees the probes' rectangles.
    pane.update();
  }
};

// The name becomes the test name. Setup is optional and changes the tree before the event
// sequence; expected is the whole log text.
struct DispatchCase {
  const char* name;
  std::function<void(Tree&)> setup;
  std::function<void(Pane&)> events;
  const char* expected;
};

using Inject::button;
using Inject::drag;
using Inject::move;

// In `button`, the fourth argument is the action: 1 presses, 2 releases and 3 double-clicks. The
// optional fifth is the button number, which the log shows after each event name.
const DispatchCase kCases[] = {
    {"PressReleaseClick", nullptr,
     [](Pane& p) {
       move(p, 20, 15);
       button(p, 20, 15, 1);
       button(p, 20, 15, 2);
     },
     "a:enter a:move a:press1 a:release1 a:click1"},
    {"DoubleClickGivesNoSecondClick", nullptr,
     [](Pane& p) {
       move(p, 20, 15);
       button(p, 20, 15, 1);
       button(p, 20, 15, 2);
       button(p, 20, 15, 3);
       button(p, 20, 15, 2);
     },
     "a:enter a:move a:press1 a:release1 a:click1 a:press1 a:dblclick1 a:release1"},
    {"DragOffAndReleaseElsewhere", nullptr,
     [](Pane& p) {
       move(p, 20, 15);
       button(p, 20, 15, 1);
       // While pressed, a keeps the drag after the pointer leaves it, and b only gets its enter
       // once the button is released.
       drag(p, 120, 15);
       button(p, 120, 15, 2);
     },
     "a:enter a:move a:press1 a:leave a:drag1 a:release1 b:enter"},
    {"ReleaseElsewhereWithoutMoving", nullptr,
     [](Pane& p) {
       move(p, 20, 15);
       button(p, 20, 15, 1);
       // Without a move in between, the release still goes to the pressed a, but gives no click
       // because it lands outside a; hover moves afterwards.
       button(p, 120, 15, 2);
     },
     "a:enter a:move a:press1 a:release1 a:leave b:enter"},
    {"DragOffAndBackClicks", nullptr,
     [](Pane& p) {
       move(p, 20, 15);
       button(p, 20, 15, 1);
       drag(p, 120, 15);
       // Coming back over a re-enters it, so the release there produces a click.
       drag(p, 30, 15);
       button(p, 30, 15, 2);
     },
     "a:enter a:move a:press1 a:leave a:drag1 a:enter a:drag1 a:release1 a:click1"},
    {"HoverFollowsPressWhenAsked", [](Tree& t) { t.a->setFlag(Flag::HoverFollowsPress, true); },
     [](Pane& p) {
       // With HoverFollowsPress on a, b is entered during the drag rather than after the release.
       move(p, 20, 15);
       button(p, 20, 15, 1);
       drag(p, 120, 15);
       button(p, 120, 15, 2);
     },
     "a:enter a:move a:press1 a:leave b:enter a:drag1 a:release1"},
    {"DisabledWidgetGetsNothing", [](Tree& t) { t.a->setEnabled(false); },
     [](Pane& p) {
       // The disabled probe is passed over, so root, which contains the point, receives
       // everything.
       move(p, 20, 15);
       button(p, 20, 15, 1);
       button(p, 20, 15, 2);
     },
     "root:enter root:move root:press1 root:release1 root:click1"},
    {"SecondaryButton", nullptr,
     [](Pane& p) {
       // No move comes first: the press itself produces b's enter.
       button(p, 120, 15, 1, 2);
       button(p, 120, 15, 2, 2);
     },
     "b:enter b:press2 b:release2 b:click2"},
    {"WheelHalfStepsMakeOneStep", nullptr,
     [](Pane& p) {
       // Two -60 steps add up to one whole step, which is logged as a single vertical wheel step
       // of 1.
       Inject::wheel(p, 20, 15, -60);
       Inject::wheel(p, 20, 15, -60);
     },
     "a:wheel1v"},
    {"WheelClimbsToTheParent", [](Tree& t) { t.a->wheelUp = true; },
     [](Pane& p) { Inject::wheel(p, 20, 15, 240, false); }, "a:wheel-2h root:wheel-2h"},
    {"NoWheelWhilePressed", nullptr,
     [](Pane& p) {
       // The press enters a, and the wheel event while the button is held is dropped.
       button(p, 20, 15, 1);
       Inject::wheel(p, 20, 15, -120);
     },
     "a:enter a:press1"},
    {"WindowEnterIsNotAWidgetEvent", nullptr, [](Pane& p) { Inject::enterWindow(p, 20, 15); }, ""},
    {"WindowLeaveLeavesTheHoveredWidget", nullptr,
     [](Pane& p) {
       Inject::enterWindow(p, 20, 15);
       move(p, 20, 15);
       Inject::leaveWindow(p);
     },
     "a:enter a:move a:leave"},
};

class PointerDispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(PointerDispatch, ProducesTheWidgetEvents)
{
  // Setup runs before the update so its changes are laid out. The log is cleared so that only the
  // injected events count.
  Tree tree;
  if (GetParam().setup)
    GetParam().setup(tree);
  tree.pane.update();
  tree.log.clear();
  GetParam().events(tree.pane);
  EXPECT_EQ(tree.log.text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerDispatch, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Dragging off clears a's hover look and the pane's hovered widget while the button is still down.
// The release then clears the down look and hovers b.
TEST(PointerDispatchState, DragOffLosesTheHoverAndDownLook)
{
  Tree tree;
  move(tree.pane, 20, 15);
  button(tree.pane, 20, 15, 1);
  using S = tStateSelector;
  EXPECT_TRUE(tree.a->styleStates()[S::eDown]);
  EXPECT_TRUE(tree.a->styleStates()[S::eOver]);
  drag(tree.pane, 120, 15);
  EXPECT_FALSE(tree.a->styleStates()[S::eOver]);
  EXPECT_EQ(tree.pane.getHovered(), nullptr);
  button(tree.pane, 120, 15, 2);
  EXPECT_FALSE(tree.a->styleStates()[S::eDown]);
  EXPECT_EQ(tree.pane.getHovered(), tree.b.get());
  EXPECT_EQ(tree.pane.getPressed(), nullptr);
}

// Pressing on a disabled widget gives it neither focus, press nor hover.
TEST(PointerDispatchState, PressOnDisabledWidgetChangesNoStateOfIt)
{
  Tree tree;
  tree.a->setEnabled(false);
  tree.pane.update();
  button(tree.pane, 20, 15, 1);
  EXPECT_EQ(tree.pane.getFocus(), nullptr);
  EXPECT_NE(tree.pane.getPressed(), tree.a.get());
  EXPECT_NE(tree.pane.getHovered(), tree.a.get());
}

TEST(PointerDispatchState, PressFocusesTheNearestFocusableAncestor)
{
  Tree tree;
  // inner sits at (5, 5)–(20, 15) inside a, which is (15, 15)–(30, 25) in pane coordinates, so
  // (20, 20) hits inner. inner is not focusable, so focus goes to a.
  auto inner = addProbe(*tree.a, "inner", &tree.log, {5, 5, 20, 15});
  tree.pane.update();
  button(tree.pane, 20, 20, 1);
  EXPECT_EQ(tree.pane.getPressed(), inner.get());
  EXPECT_EQ(tree.pane.getFocus(), tree.a.get());
  button(tree.pane, 20, 20, 2);
  // Pressing b moves focus to it, and the previous focus remembers a.
  button(tree.pane, 120, 15, 1);
  EXPECT_EQ(tree.pane.getFocus(), tree.b.get());
  EXPECT_EQ(tree.pane.getPreviousFocus(), tree.a.get());
}

TEST(PointerDispatchState, LocalPointsAreRelativeToTheWidget)
{
  Tree tree;
  // (23, 17) minus a's origin (10, 10) gives the local point (13, 7).
  move(tree.pane, 23, 17);
  EXPECT_EQ(tree.a->lastMouse.x, 13);
  EXPECT_EQ(tree.a->lastMouse.y, 7);
}

TEST(PointerDispatchState, CaptureLossClearsHoverAndPress)
{
  Tree tree;
  button(tree.pane, 20, 15, 1);
  // Losing capture while pressed drops hover, press and the held button state.
  tree.pane.onEvent(Kelo::Facet::EventType::WindowCaptureLost, nullptr, nullptr);
  EXPECT_EQ(tree.pane.getHovered(), nullptr);
  EXPECT_EQ(tree.pane.getPressed(), nullptr);
  EXPECT_FALSE(tree.pane.isButtonHeld(1));
}

// Hit testing among siblings that overlap: the higher z-index wins whatever the insertion
// order; equal z-indices keep insertion order, the later one on top.
struct ZOrderCase {
  // Z-indices given to the two overlapping siblings, and the id that must be hit in their shared
  // area.
  const char* name;
  int32_t firstZ;
  int32_t secondZ;
  const char* expected;
};

class ZOrderHit : public testing::TestWithParam<ZOrderCase> {};

TEST_P(ZOrderHit, TopmostSiblingIsHit)
{
  EventLog log;
  Pane pane;
  pane.setSize(100, 100);
  auto root = std::make_shared<ProbeWidget>(&log);
  pane.setRootWidget(root, InternedName("root"));
  // The siblings overlap in (30, 30)–(50, 50). (40, 40) lies in both, and (15, 15) lies only in
  // first.
  auto first = addProbe(*root, "first", &log, {10, 10, 50, 50});
  auto second = addProbe(*root, "second", &log, {30, 30, 70, 70});
  first->setZIndex(GetParam().firstZ);
  second->setZIndex(GetParam().secondZ);
  pane.update();
  EXPECT_EQ(pane.hitTest({40, 40})->getId().text(), GetParam().expected);
  EXPECT_EQ(pane.hitTest({15, 15})->getId().text(), "first");
  // Paint order puts the topmost sibling last.
  const std::vector<Widget*>& order = root->getChildrenInPaintOrder();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order.back()->getId().text(), GetParam().expected);
}

const ZOrderCase kZOrderCases[] = {
    {"EqualKeepsInsertionOrder", 0, 0, "second"},
    {"HigherFirstWins", 1, 0, "first"},
    {"HigherSecondWins", 0, 1, "second"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZOrderHit, testing::ValuesIn(kZOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HitTest, OverlaysComeFirstAndShapesRefusePoints)
{
  EventLog log;
  Pane pane;
  pane.setSize(100, 100);
  auto root = std::make_shared<ProbeWidget>(&log);
  pane.setRootWidget(root, InternedName("root"));
  // The overlay is placed later at (10, 10) with size 30, covering (10, 10)–(40, 40) above under.
  auto under = addProbe(*root, "under", &log, {0, 0, 50, 50});
  auto overlay = std::make_shared<ProbeWidget>(&log);
  overlay->setId(InternedName("overlay"));
  overlay->setSize(30, 30);
  overlay->setPosition(10, 10);
  pane.addOverlay(overlay);
  pane.update();
  EXPECT_EQ(pane.hitTest({20, 20}), overlay.get());
  // Only the left half of the overlay takes part.
  overlay->setHitTestShape([](int32_t x, int32_t) { return x < 15; });
  EXPECT_EQ(pane.hitTest({20, 20}), overlay.get());
  EXPECT_EQ(pane.hitTest({30, 20}), under.get());
  // Once removed, the overlay no longer takes part in hit testing.
  pane.removeOverlay(overlay.get());
  EXPECT_EQ(pane.hitTest({20, 20}), under.get());
}

} // namespace

namespace {

// Drag-and-drop events reach the widget under the drag point and its drop handlers.
class RecordingDropHandler : public IDropHandler {
public:
  // Logs each callback in call order and accepts every drag.
  explicit RecordingDropHandler(EventLog* log) : m_log(log) {}
  bool acceptsDrag(void*) override
  {
    m_log->add("accept");
    return true;
  }
  void drop(void*) override { m_log->add("drop"); }
  void dragLeft() override { m_log->add("left"); }

private:
  EventLog* m_log;
};

TEST(DragDropRouting, DragOverDropAndLeave)
{
  Tree tree;
  EventLog drops;
  // Only b has a drop handler.
  tree.b->addDropHandler(std::make_shared<RecordingDropHandler>(&drops));
  namespace E = Kelo::Facet::EventType;
  Kelo::Facet::tDragRecord overB, overA;
  overB.x = 120;
  overB.y = 15;
  overA.x = 20;
  overA.y = 15;
  EXPECT_TRUE(tree.pane.onEvent(E::DragOver, &overB, nullptr));
  // The widget that took the drag names itself as the target of the drop and the leave.
  EXPECT_EQ(overB.chosenTarget, tree.b.get());
  // Moving to a calls dragLeft on b's handler ("left"). a has no handler, so the event is not
  // taken and no target is set.
  EXPECT_FALSE(tree.pane.onEvent(E::DragOver, &overA, nullptr)) << "a has no handler";
  EXPECT_EQ(overA.chosenTarget, nullptr);
  EXPECT_TRUE(tree.pane.onEvent(E::DragOver, &overB, nullptr));
  // Back over b, the handler accepts again and then gets the drop, which makes up the logged
  // sequence.
  EXPECT_TRUE(tree.pane.onEvent(E::Drop, &overB, nullptr));
  EXPECT_EQ(drops.text(), "accept left accept drop");
}

} // namespace
