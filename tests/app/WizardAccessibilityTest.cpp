// The wizard as assistive technology reads it: the accessible model over a headless window with
// the wizard's describer, dumped as an indented tree of roles and names and compared with what
// each view shows; hidden widgets and decoration are absent, the progress bar's value follows the
// progress line, and the pane's focus is the focused state of that button alone.
#include "WizardTestSupport.h"

#include "app/WizardAccessibility.h"
#include "facet/loop/EventTypes.h"
#include "orbis/VirtualClock.h"
#include "trellis/Pane.h"
#include "trellis/accessibility/WindowAccessibleModel.h"
#include "trellis/widgets/Label.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Kelo::Test {
namespace {

using Trellis::eAccessibleRole;
using Trellis::tAccessibleNode;
namespace S = Trellis::AccessibleState;

const char* roleName(eAccessibleRole role)
{
  switch (role) {
  case eAccessibleRole::eNone: return "none";
  case eAccessibleRole::eApplication: return "application";
  case eAccessibleRole::eFrame: return "frame";
  case eAccessibleRole::eDialog: return "dialog";
  case eAccessibleRole::eAlert: return "alert";
  case eAccessibleRole::ePanel: return "panel";
  case eAccessibleRole::ePushButton: return "button";
  case eAccessibleRole::eLabel: return "label";
  case eAccessibleRole::eProgressBar: return "progress";
  case eAccessibleRole::eImage: return "image";
  }
  return "?";
}

// Long messages are cut after this many bytes (at a character's start), enough to tell them apart.
constexpr size_t kNameBytes = 32;

std::string shortName(const std::string& name)
{
  if (name.size() <= kNameBytes)
    return name;
  size_t cut = kNameBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
    --cut;
  return name.substr(0, cut) + "...";
}

// One line per object: two spaces a level, the role, the name, and whether it has the focus.
void dumpNode(const Trellis::AccessibleTopLevel& model, uint32_t id, int depth, std::string& out)
{
  const tAccessibleNode* node = model.node(id);
  if (node == nullptr) {
    out += std::string(size_t(depth) * 2, ' ') + fmt::format("missing {}\n", id);
    return;
  }
  out += std::string(size_t(depth) * 2, ' ') + roleName(node->role) + " \"" + shortName(node->name) + "\"";
  if (node->has(S::Focused))
    out += " focused";
  out += "\n";
  for (const uint32_t child : node->children)
    dumpNode(model, child, depth + 1, out);
}

std::string dump(const Trellis::AccessibleTopLevel& model)
{
  std::string out;
  dumpNode(model, model.topId(), 0, out);
  return out;
}

class WizardAccessibilityTest : public ::testing::Test {
protected:
  std::shared_ptr<UpdateWizardMainWidget> wizard = makeWizard();
  WizardWindow window{wizard};
  FakeLogic logic;
  Trellis::WindowAccessibleModel model{window.pane()};

  void SetUp() override
  {
    describeWizardForAccessibility(wizard);
    window.pane().onEvent(Facet::EventType::WindowFocused, nullptr, nullptr);
  }

  // The objects of a role, in the order of their ids.
  std::vector<const tAccessibleNode*> withRole(eAccessibleRole role) const
  {
    std::vector<const tAccessibleNode*> found;
    for (const auto& [id, node] : model.nodes())
      if (node.role == role)
        found.push_back(&node);
    return found;
  }
};

// A view's tree: the title bar, the firmware panel's rows of value and caption beside the model
// picture, the message (cut), then `rest` (the button row, the About card).
std::string viewDump(const char* installed, const char* serial, const char* image, const char* message,
                     const std::string& rest)
{
  return fmt::format("frame \"VTR Updater\"\n"
                     "  panel \"\"\n"
                     "    panel \"\"\n"
                     "      label \"VANTOR UPDATER\"\n"
                     "      button \"About\"\n"
                     "    panel \"\"\n"
                     "      panel \"\"\n"
                     "        panel \"\"\n"
                     "          panel \"\"\n"
                     "            label \"1.8.7\"\n"
                     "            label \"Updater Firmware\"\n"
                     "          panel \"\"\n"
                     "            label \"{}\"\n"
                     "            label \"Installed Firmware\"\n"
                     "          panel \"\"\n"
                     "            label \"{}\"\n"
                     "            label \"Serial Number\"\n"
                     "        image \"{}\"\n"
                     "      label \"{}\"\n"
                     "{}",
                     installed, serial, image, message, rest);
}

std::string buttonRow(const char* action, const char* focused)
{
  const auto line = [focused](const char* name) {
    return fmt::format("        button \"{}\"{}\n", name, std::string(name) == focused ? " focused" : "");
  };
  return "      panel \"\"\n" + line(action) + line("QUIT");
}

constexpr const char* kUpdateAvailableMessage = "A firmware update is available f...";

// The veil and the icon show over the picture, but they are decoration; the progress line and the
// About card are hidden.
TEST_F(WizardAccessibilityTest, ConnectReadsAsItShows)
{
  logic.attach(*wizard);
  window.settle();
  ASSERT_TRUE(wizard->deviceImageOverlay()->isVisible());
  ASSERT_TRUE(wizard->infoIcon()->isVisible());
  model.refresh();
  EXPECT_EQ(dump(model),
            viewDump("-", "-", "Vantor", "Please connect your VANTOR and c...", buttonRow("RESCAN", "RESCAN")));
}

TEST_F(WizardAccessibilityTest, UpdateAvailableNamesTheModelPicture)
{
  toUpdateAvailable(*wizard, logic, window);
  model.refresh();
  EXPECT_EQ(dump(model),
            viewDump("1.8.0", "VT61-000123", "Vantor 61", kUpdateAvailableMessage, buttonRow("UPDATE", "UPDATE")));
}

// The About card is a panel named "About" with its texts, and it holds the focus while it shows;
// once it is closed it is gone from the tree and the focus is back on UPDATE.
TEST_F(WizardAccessibilityTest, AboutCardIsANamedPanelWithTheFocus)
{
  toUpdateAvailable(*wizard, logic, window);
  wizard->showAbout();
  window.settle();
  model.refresh();
  EXPECT_EQ(dump(model),
            viewDump("1.8.0", "VT61-000123", "Vantor 61", kUpdateAvailableMessage,
                     buttonRow("UPDATE", "") + "    panel \"About\" focused\n"
                                               "      panel \"\"\n"
                                               "        label \"VANTOR UPDATER\"\n"
                                               "        panel \"\"\n"
                                               "          label \"VTR Updater 3.24.0\"\n"
                                               "          label \"\xC2\xA9 Kelo\"\n"
                                               "        panel \"\"\n"
                                               "          label \"Firmware: Mara Lindqvist, Tobias...\"\n"
                                               "          label \"Device access: Ines Okafor, Paul...\"\n"
                                               "          label \"User interface: Hana Sato, Jonas...\"\n"
                                               "          label \"Quality: Leonie Brandt, Samuel A...\"\n"));
  wizard->hideAbout();
  window.settle();
  model.refresh();
  EXPECT_EQ(dump(model),
            viewDump("1.8.0", "VT61-000123", "Vantor 61", kUpdateAvailableMessage, buttonRow("UPDATE", "UPDATE")));
}

// During the transfer the progress line is a progress bar whose value is the line's percentage,
// reported when the figure changes and not when only the time left does.
TEST_F(WizardAccessibilityTest, ProgressBarValueFollowsTheProgressLine)
{
  using Event = tUpdateSessionEvent;
  Orbis::VirtualClock clock;
  Orbis::ScopedClock scoped(clock);
  toUpdating(*wizard, logic, window);
  model.refresh();
  // Neither buttons nor a progress bar before the first progress report.
  EXPECT_EQ(dump(model), viewDump("1.8.0", "VT61-000123", "Vantor 61", "Please stand by while your VANTO...", ""));

  constexpr uint64_t kTotal = 100'000'000;
  const struct {
    Event event;
    double value;
    const char* line;
    bool valueReported;
  } rows[] = {
      // The bar arrives with its value: its arrival is what is reported.
      {{.kind = Event::eProgress, .sent = 400'000, .total = kTotal, .seconds = 0.5}, 0, "0 %", false},
      {{.kind = Event::eProgress, .sent = 42'000'000, .total = kTotal, .seconds = 1}, 42, "42 %", true},
      {{.kind = Event::eProgress, .sent = 42'500'000, .total = kTotal, .seconds = 403},
       42,
       "42 % \xC2\xB7 about 9 min left",
       false},
      {{.kind = Event::eProgress, .sent = 99'000'000, .total = kTotal, .seconds = 200},
       99,
       "99 % \xC2\xB7 less than a minute left",
       true},
      {{.kind = Event::eFinishing, .bound = std::chrono::seconds(30)}, 100, "finishing\xE2\x80\xA6", true},
  };
  for (const auto& row : rows) {
    clock.advance(std::chrono::seconds(1));
    logic.report(row.event);
    window.tick();
    const std::vector<Trellis::tAccessibleChange> changes = model.refresh();
    const std::vector<const tAccessibleNode*> bars = withRole(eAccessibleRole::eProgressBar);
    ASSERT_EQ(bars.size(), 1u) << row.line;
    const tAccessibleNode& bar = *bars.front();
    EXPECT_EQ(bar.name, "Update progress");
    ASSERT_TRUE(bar.value.has_value());
    EXPECT_EQ(bar.value->current, row.value) << row.line;
    EXPECT_EQ(bar.valueText, row.line);
    const bool reported = std::any_of(changes.begin(), changes.end(), [&](const Trellis::tAccessibleChange& c) {
      return c.kind == Trellis::tAccessibleChange::eKind::eValueChanged && c.node == bar.id && c.newText == row.line;
    });
    EXPECT_EQ(reported, row.valueReported) << row.line;
  }
}

// The pane's focus is the focused state of that object and no other, and only while the window
// has the input focus.
TEST_F(WizardAccessibilityTest, PaneFocusIsTheFocusedState)
{
  toUpdateAvailable(*wizard, logic, window);
  const auto focusedNames = [&] {
    model.refresh();
    std::vector<std::string> names;
    for (const auto& [id, node] : model.nodes())
      if (node.has(S::Focused))
        names.push_back(node.name);
    return names;
  };
  const auto tab = [&] {
    Facet::tKeyDownData data{uint32_t(Facet::Key::Tab), -1, true};
    window.pane().onEvent(Facet::EventType::KeyDown, &data, nullptr);
    window.settle();
  };
  EXPECT_EQ(focusedNames(), std::vector<std::string>{"UPDATE"});
  for (const char* next : {"About", "QUIT", "UPDATE"}) {
    tab();
    const Trellis::Widget* focus = window.pane().getFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focusedNames(), std::vector<std::string>{next});
    const uint32_t* id = nullptr;
    for (const auto& [nodeId, node] : model.nodes())
      if (node.has(S::Focused))
        id = &node.id;
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(model.widgetOf(*id).get(), focus) << next;
  }
  window.pane().onEvent(Facet::EventType::WindowUnfocused, nullptr, nullptr);
  EXPECT_EQ(focusedNames(), std::vector<std::string>{}) << "no focus while another window has it";
  window.pane().onEvent(Facet::EventType::WindowFocused, nullptr, nullptr);
  EXPECT_EQ(focusedNames(), std::vector<std::string>{"UPDATE"});
}

} // namespace
} // namespace Kelo::Test
