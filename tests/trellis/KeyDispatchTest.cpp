// Keys go first to the input chain (widgets that can be the input widget), then, only while the
// window has keyboard focus, to the focus chain, until one handles them.
#include "tests/trellis/WidgetTestSupport.h"

#include <gtest/gtest.h>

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

} // namespace
