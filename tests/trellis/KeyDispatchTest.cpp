// Keys go first to the input chain (widgets that can be the input widget), then, only while the
// window has keyboard focus, to the focus chain, until one handles them; Tab nobody kept walks
// the focusable widgets in reading order.
#include "tests/trellis/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;
namespace Flag = Kelo::Trellis::WidgetFlag;

namespace {

// root (focusable) ─ panel (input-capable) ─ field (input-capable, focusable)
struct KeyTree {
  EventLog log;
  Pane pane;
  std::shared_ptr<ProbeWidget> root = std::make_shared<ProbeWidget>(&log);
  std::shared_ptr<ProbeWidget> panel;
  std::shared_ptr<ProbeWidget> field;

  KeyTree()
  {
    pane.setSize(200, 100);
    pane.setRootWidget(root, InternedName("root"));
    panel = addProbe(*root, "panel", &log, {0, 0, 100, 50});
    field = addProbe(*panel, "field", &log, {10, 10, 60, 30});
    root->setFlag(Flag::Focusable, true);
    panel->setFlag(Flag::InputCapable, true);
    field->setFlag(Flag::InputCapable | Flag::Focusable, true);
    pane.update();
  }
};

struct KeyCase {
  const char* name;
  bool windowFocused;
  bool fieldAnswers;
  bool panelAnswers;
  bool rootAnswers;
  const char* expected;
  bool handled;
};

const KeyCase kKeyCases[] = {
    {"InputChainFirst", true, true, false, false, "field:key", true},
    {"InputChainClimbs", true, false, true, false, "field:key panel:key", true},
    {"ThenFocusChain", true, false, false, true, "field:key panel:key field:key root:key", true},
    {"FocusChainOnlyWithWindowFocus", false, false, false, true, "field:key panel:key", false},
    {"NobodyHandles", true, false, false, false, "field:key panel:key field:key root:key", false},
};

class KeyRouting : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyRouting, InputThenFocusChain)
{
  const KeyCase& c = GetParam();
  KeyTree tree;
  Inject::button(tree.pane, 20, 20, 1);
  Inject::button(tree.pane, 20, 20, 2);
  ASSERT_EQ(tree.pane.getInput(), tree.field.get());
  ASSERT_EQ(tree.pane.getFocus(), tree.field.get());
  tree.pane.onEvent(c.windowFocused ? Kelo::Facet::EventType::WindowFocused : Kelo::Facet::EventType::WindowUnfocused,
                    nullptr, nullptr);
  if (!c.windowFocused) {
    // Losing window focus drops the focus widget; keys then only reach the input chain.
    EXPECT_EQ(tree.pane.getFocus(), nullptr);
  }
  tree.field->answerKeys = c.fieldAnswers;
  tree.panel->answerKeys = c.panelAnswers;
  tree.root->answerKeys = c.rootAnswers;
  tree.log.clear();
  EXPECT_EQ(Inject::keyDown(tree.pane, 'A'), c.handled);
  EXPECT_EQ(tree.log.text(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyRouting, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyRoutingState, DisabledWidgetsAreSkipped)
{
  KeyTree tree;
  Inject::button(tree.pane, 20, 20, 1);
  Inject::button(tree.pane, 20, 20, 2);
  tree.pane.onEvent(Kelo::Facet::EventType::WindowFocused, nullptr, nullptr);
  tree.panel->setEnabled(false); // and so the field inside it
  tree.log.clear();
  EXPECT_FALSE(Inject::keyDown(tree.pane, 'A'));
  EXPECT_EQ(tree.log.text(), "root:key");
}

TEST(KeyRoutingState, InputChangeMovesFocusAndTellsBothWidgets)
{
  KeyTree tree;
  tree.pane.setInput(tree.field.get());
  EXPECT_EQ(tree.pane.getFocus(), tree.field.get());
  tree.pane.setInput(tree.panel.get());
  // The panel cannot take focus: focus stays with the field, input moves.
  EXPECT_EQ(tree.pane.getInput(), tree.panel.get());
  EXPECT_EQ(tree.pane.getFocus(), tree.root.get());
}

// Four focusable widgets whose tree order is not their reading order, a hidden one and a
// disabled one (neither counts), and a plain one that does not take focus:
//   top row:    about (150,5)            — added first
//   bottom row: quit (110,70)  action (10,70) — action added last, left of quit
struct TabTree {
  EventLog log;
  std::vector<Widget*> heard; // before the pane: its teardown still tells the hook
  Pane pane;
  std::shared_ptr<ProbeWidget> root = std::make_shared<ProbeWidget>(&log);
  std::shared_ptr<ProbeWidget> about, quit, hidden, disabled, plain, action;

  TabTree()
  {
    pane.setSize(200, 100);
    pane.setRootWidget(root, InternedName("root"));
    about = addProbe(*root, "about", &log, {150, 5, 190, 25});
    quit = addProbe(*root, "quit", &log, {110, 70, 190, 90});
    hidden = addProbe(*root, "hidden", &log, {60, 40, 80, 60});
    disabled = addProbe(*root, "disabled", &log, {90, 40, 110, 60});
    plain = addProbe(*root, "plain", &log, {10, 40, 30, 60});
    action = addProbe(*root, "action", &log, {10, 70, 90, 90});
    for (auto* widget : {about.get(), quit.get(), hidden.get(), disabled.get(), action.get()})
      widget->setFlag(Flag::Focusable, true);
    hidden->setVisible(false);
    disabled->setEnabled(false);
    pane.setFocusHook([this](Widget* focus) { heard.push_back(focus); });
    pane.update();
    pane.onEvent(Kelo::Facet::EventType::WindowFocused, nullptr, nullptr);
  }

  std::string focusId() const { return pane.getFocus() ? pane.getFocus()->getId().text() : "none"; }
  Widget* byId(const std::string& id) const
  {
    for (const Widget::Ptr& child : root->getChildren())
      if (child->getId().text() == id)
        return child.get();
    return nullptr;
  }
};

constexpr uint32_t kTab = uint32_t(Kelo::Facet::Key::Tab);
constexpr uint32_t kShift = Kelo::Facet::Modifier::Shift;

struct TabCase {
  const char* name;
  const char* start; // the focus before the keys, "none" for none
  std::vector<uint32_t> keys;
  const char* expected; // the focus after each key
};

const TabCase kTabCases[] = {
    {"ForwardInReadingOrderAndWraps", "none", {kTab, kTab, kTab, kTab}, "about action quit about"},
    {"BackwardFromNoneStartsAtTheEnd", "none", {kTab | kShift, kTab | kShift}, "quit action"},
    {"BackwardWrapsAtTheStart", "about", {kTab | kShift, kTab}, "quit about"},
    {"FromAPlainWidgetStartsOver", "plain", {kTab}, "about"},
};

class FocusChain : public testing::TestWithParam<TabCase> {};

TEST_P(FocusChain, TabMovesInReadingOrder)
{
  const TabCase& c = GetParam();
  TabTree tree;
  if (std::string(c.start) != "none")
    tree.pane.setFocus(tree.byId(c.start));
  std::string seen;
  for (uint32_t key : c.keys) {
    EXPECT_TRUE(Inject::keyDown(tree.pane, key));
    seen += (seen.empty() ? "" : " ") + tree.focusId();
  }
  EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FocusChain, testing::ValuesIn(kTabCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FocusChainState, TabIsLeftToOthersWhenKeptOrWithCtrlOrAlt)
{
  TabTree tree;
  tree.pane.setFocus(tree.action.get());
  EXPECT_FALSE(Inject::keyDown(tree.pane, kTab | Kelo::Facet::Modifier::Ctrl));
  EXPECT_FALSE(Inject::keyDown(tree.pane, kTab | Kelo::Facet::Modifier::Alt));
  EXPECT_EQ(tree.focusId(), "action");
  // A widget that answers Tab itself keeps it (an editor inserting a tab, say).
  tree.action->answerKeys = true;
  EXPECT_TRUE(Inject::keyDown(tree.pane, kTab));
  EXPECT_EQ(tree.focusId(), "action");

  Pane empty;
  empty.setSize(10, 10);
  empty.setRootWidget(std::make_shared<ProbeWidget>(), InternedName("root"));
  empty.update();
  empty.onEvent(Kelo::Facet::EventType::WindowFocused, nullptr, nullptr);
  EXPECT_FALSE(Inject::keyDown(empty, kTab));
}

TEST(FocusChainState, TheFocusComesBackWithTheWindowsKeyboardFocusAndTheHookHearsIt)
{
  TabTree tree;
  tree.pane.setFocus(tree.quit.get());
  tree.pane.onEvent(Kelo::Facet::EventType::WindowUnfocused, nullptr, nullptr);
  EXPECT_EQ(tree.focusId(), "none");
  tree.pane.onEvent(Kelo::Facet::EventType::WindowFocused, nullptr, nullptr);
  EXPECT_EQ(tree.focusId(), "quit");
  EXPECT_EQ(tree.heard, (std::vector<Widget*>{tree.quit.get(), nullptr, tree.quit.get()}));

  // A widget hidden while the window was away does not get the focus back.
  tree.pane.onEvent(Kelo::Facet::EventType::WindowUnfocused, nullptr, nullptr);
  tree.quit->setVisible(false);
  tree.pane.update();
  tree.pane.onEvent(Kelo::Facet::EventType::WindowFocused, nullptr, nullptr);
  EXPECT_EQ(tree.focusId(), "none");
  EXPECT_EQ(tree.heard.back(), nullptr);
}

} // namespace
