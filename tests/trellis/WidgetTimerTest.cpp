// Widget timers count window ticks: they fire on the tick that brings them to zero, do not count
// while the widget is hidden, and never outlive the widget's membership in the pane.
#include "tests/trellis/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;

namespace {

struct TimerTree {
  EventLog log;
  Pane pane;
  std::shared_ptr<ProbeWidget> root = std::make_shared<ProbeWidget>(&log);
  std::shared_ptr<ProbeWidget> a;

  TimerTree()
  {
    pane.setSize(100, 100);
    pane.setRootWidget(root, InternedName("root"));
    a = addProbe(*root, "a", &log, {0, 0, 20, 20});
    pane.update();
  }
  // Ticks until the log changes; the tick number, or 0 when nothing happened within `limit`.
  int ticksUntilTimer(int limit)
  {
    const size_t before = log.entries.size();
    for (int tick = 1; tick <= limit; ++tick) {
      pane.timerTick();
      if (log.entries.size() != before)
        return tick;
    }
    return 0;
  }
};

TEST(WidgetTimer, FiresOnTheFifthTick)
{
  TimerTree tree;
  tree.a->setTimer(5);
  EXPECT_EQ(tree.ticksUntilTimer(10), 5);
  EXPECT_EQ(tree.log.text(), "a:timer");
  // One shot: nothing more, and the entry is gone.
  EXPECT_EQ(tree.ticksUntilTimer(10), 0);
  EXPECT_EQ(tree.pane.timerCount(), 0u);
}

TEST(WidgetTimer, DoesNotCountWhileHidden)
{
  TimerTree tree;
  tree.a->setTimer(5);
  tree.pane.timerTick();
  tree.pane.timerTick();
  tree.a->setVisible(false);
  tree.pane.update();
  EXPECT_EQ(tree.ticksUntilTimer(20), 0);
  tree.a->setVisible(true);
  tree.pane.update();
  EXPECT_EQ(tree.ticksUntilTimer(10), 3);
}

TEST(WidgetTimer, DoesNotCountWhileAnAncestorIsHidden)
{
  TimerTree tree;
  auto inner = addProbe(*tree.a, "inner", &tree.log, {0, 0, 5, 5});
  tree.pane.update();
  inner->setTimer(2);
  tree.a->setVisible(false);
  tree.pane.update();
  EXPECT_EQ(tree.ticksUntilTimer(5), 0);
}

TEST(WidgetTimer, ZeroDisarmsAndReArmingRestarts)
{
  TimerTree tree;
  tree.a->setTimer(3);
  tree.pane.timerTick();
  tree.a->setTimer(0);
  EXPECT_EQ(tree.ticksUntilTimer(5), 0);
  tree.a->setTimer(3);
  tree.pane.timerTick();
  tree.a->setTimer(3);
  EXPECT_EQ(tree.ticksUntilTimer(5), 3);
}

TEST(WidgetTimer, SetBeforeAttachStartsWithTheFirstUpdate)
{
  EventLog log;
  Pane pane;
  pane.setSize(100, 100);
  auto root = std::make_shared<ProbeWidget>(&log);
  auto early = std::make_shared<ProbeWidget>(&log);
  early->setTimer(2);
  root->addChild(early, "early");
  pane.timerTick();
  EXPECT_EQ(pane.timerCount(), 0u);
  pane.setRootWidget(root, InternedName("root"));
  EXPECT_EQ(pane.getTimerTicks(early.get()), 2);
  pane.timerTick();
  pane.timerTick();
  EXPECT_EQ(log.text(), "early:timer");
}

TEST(WidgetTimer, ReArmingFromOnTimerRepeats)
{
  TimerTree tree;
  tree.a->rearmTicks = 1;
  tree.a->setTimer(2);
  for (int tick = 0; tick < 4; ++tick)
    tree.pane.timerTick();
  EXPECT_EQ(tree.log.text(), "a:timer a:timer a:timer");
  EXPECT_EQ(tree.pane.getTimerTicks(tree.a.get()), 1);
}

TEST(WidgetTimer, RemovedWidgetLeavesTheMap)
{
  TimerTree tree;
  auto inner = addProbe(*tree.a, "inner", &tree.log, {0, 0, 5, 5});
  tree.pane.update();
  tree.a->setTimer(2);
  inner->setTimer(2);
  EXPECT_EQ(tree.pane.timerCount(), 2u);
  tree.root->removeChild(tree.a.get());
  EXPECT_EQ(tree.pane.timerCount(), 0u);
  EXPECT_EQ(tree.ticksUntilTimer(5), 0);
}

TEST(WidgetTimer, DestroyedWidgetLeavesTheMap)
{
  TimerTree tree;
  tree.a->setTimer(2);
  Widget* raw = tree.a.get();
  tree.root->removeChild(raw);
  tree.a.reset();
  EXPECT_EQ(tree.pane.getTimerTicks(raw), 0);
  EXPECT_EQ(tree.pane.timerCount(), 0u);
  tree.pane.timerTick();
  tree.pane.timerTick();
}

// A timer handler that removes another armed widget from the tree during the same tick.
class RemovingProbe : public ProbeWidget {
public:
  using ProbeWidget::ProbeWidget;
  void onTimer() override
  {
    ProbeWidget::onTimer();
    if (victim) {
      victim->getParent()->removeChild(victim);
      victim = nullptr;
    }
  }
  Widget* victim = nullptr;
};

TEST(WidgetTimer, HandlerMayDestroyAnotherArmedWidget)
{
  EventLog log;
  Pane pane;
  pane.setSize(100, 100);
  auto root = std::make_shared<ProbeWidget>(&log);
  pane.setRootWidget(root, InternedName("root"));
  auto remover = std::make_shared<RemovingProbe>(&log);
  root->addChild(remover, "remover");
  auto first = addProbe(*root, "first", &log, {0, 0, 5, 5});
  auto second = addProbe(*root, "second", &log, {0, 0, 5, 5});
  pane.update();
  remover->victim = first.get();
  remover->setTimer(1);
  first->setTimer(1);
  second->setTimer(1);
  first.reset(); // the tree holds the only reference now
  pane.timerTick();
  // Whichever order the map walks in, the removed widget never fires after its removal.
  const std::string text = log.text();
  EXPECT_NE(text.find("remover:timer"), std::string::npos);
  EXPECT_NE(text.find("second:timer"), std::string::npos);
  if (text.find("first:timer") != std::string::npos) {
    EXPECT_LT(text.find("first:timer"), text.find("remover:timer"));
  }
  EXPECT_EQ(pane.timerCount(), 0u);
}

} // namespace
