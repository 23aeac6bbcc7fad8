// The wizard used from the keyboard alone: Tab walks About, QUIT and the action button in
// reading order with the ring following, Enter and Space press, Escape presses QUIT or closes the
// About card, and the card keeps the focus while it shows.
#include "WizardTestSupport.h"

#include "driver/VendorIds.h"
#include "facet/loop/EventTypes.h"
#include "trellis/Pane.h"
#include "trellis/widgets/Button.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kelo;
using namespace Kelo::Test;
using Wizard = UpdateWizardMainWidget;
using Kelo::Trellis::InternedName;
namespace Key = Kelo::Facet::Key;

namespace {

constexpr uint32_t kTab = uint32_t(Key::Tab);
constexpr uint32_t kShiftTab = uint32_t(Key::Tab) | Facet::Modifier::Shift;
constexpr uint32_t kEnter = uint32_t(Key::Enter);
constexpr uint32_t kKeypadEnter = uint32_t(Key::Enter) | uint32_t(Key::Keypad);
constexpr uint32_t kSpace = ' ';
constexpr uint32_t kEscape = uint32_t(Key::Escape);

class WizardKeyboardTest : public ::testing::Test {
protected:
  std::shared_ptr<Wizard> wizard = makeWizard();
  // Members initialise in declaration order, so the wizard exists before the window that makes it
  // the root, and the fake is wired in only in SetUp, once both are there.
  WizardWindow window{wizard};
  FakeLogic logic;

  void SetUp() override
  {
    // A connected unit at release 0x0180 is below the fake's updater revision, so the first scan
    // leaves every test here in the UpdateAvailable view with UPDATE focused.
    logic.connect(Driver::kFamilyBaseProductId + Driver::kModelStep, 0x0180);
    logic.attach(*wizard);
    window.settle();
    // The pane reports no focus until it is told that the window has it; the last test shows
    // focus() giving "none" after WindowUnfocused.
    window.pane().onEvent(Facet::EventType::WindowFocused, nullptr, nullptr);
  }

  // Sends one KeyDown, then settles so that posted calls have run before the test looks, and
  // returns whether the pane handled the key; firstPress false stands for the auto-repeat of a
  // held key.
  bool key(uint32_t code, bool firstPress = true)
  {
    Facet::tKeyDownData data{code, -1, firstPress};
    const bool handled = window.pane().onEvent(Facet::EventType::KeyDown, &data, nullptr);
    window.settle();
    return handled;
  }

  // Which of the wizard's buttons has the focus, by its text ("About" for the logo).
  std::string focused()
  {
    const Trellis::Widget* focus = window.pane().getFocus();
    if (focus == wizard->actionButton().get())
      return wizard->actionButton()->getText();
    if (focus == wizard->quitButton().get())
      return wizard->quitButton()->getText();
    if (focus == wizard->overlay().get())
      return "card";
    // Any other focused widget is taken to be the About logo, which has no text of its own here.
    return focus == nullptr ? "none" : "About";
  }

  // Gives "action", "quit", both joined, or "", from the buttons' "hasFocus" attributes; the About
  // logo has no ring in this string, so its steps expect "".
  std::string rings() const
  {
    const auto ring = [](const Trellis::Button& button) {
      const std::string* value = button.getAttribute(InternedName("hasFocus"));
      return value != nullptr && *value == "true";
    };
    return std::string(ring(*wizard->actionButton()) ? "action" : "") + (ring(*wizard->quitButton()) ? "quit" : "");
  }
};

TEST_F(WizardKeyboardTest, TabWalksTheButtonsInReadingOrderAndTheRingFollows)
{
  ASSERT_EQ(wizard->getState(), Wizard::eUpdateAvailable);
  EXPECT_EQ(focused(), "UPDATE");
  // About (top right), then the bottom row left to right: QUIT, UPDATE.
  const struct {
    uint32_t key;
    const char* focus;
    const char* rings;
  } steps[] = {
      {kTab, "About", ""},         {kTab, "QUIT", "quit"},   {kTab, "UPDATE", "action"},
      {kShiftTab, "QUIT", "quit"}, {kShiftTab, "About", ""}, {kShiftTab, "UPDATE", "action"},
  };
  // Each step presses one key, then checks where the focus is and which ring shows; the last
  // Shift+Tab wraps from About round to UPDATE.
  for (const auto& step : steps) {
    EXPECT_TRUE(key(step.key));
    EXPECT_EQ(focused(), step.focus);
    EXPECT_EQ(rings(), step.rings) << "at " << step.focus;
  }
}

TEST_F(WizardKeyboardTest, EnterSpaceAndKeypadEnterPressTheFocusedButtonOncePerPress)
{
  key(kTab);
  key(kTab);
  ASSERT_EQ(focused(), "QUIT");
  EXPECT_TRUE(key(kKeypadEnter));
  EXPECT_EQ(logic.quits, 1);
  // The repeat is still reported as handled, but it does not press QUIT a second time.
  EXPECT_TRUE(key(kEnter, false)); // a held key's repeat
  EXPECT_EQ(logic.quits, 1);
  EXPECT_TRUE(key(kSpace));
  EXPECT_EQ(logic.quits, 2);

  key(kTab);
  ASSERT_EQ(focused(), "UPDATE");
  EXPECT_TRUE(key(kEnter));
  EXPECT_EQ(logic.starts, 1);
  EXPECT_TRUE(wizard->sessionActive());
}

TEST_F(WizardKeyboardTest, EscapePressesQuitOnlyWhereQuitIsShown)
{
  // In UpdateAvailable, Escape presses QUIT; once UPDATE has started a session, QUIT is hidden,
  // and Escape, plain or with Shift, goes unhandled.
  EXPECT_TRUE(key(kEscape));
  EXPECT_EQ(logic.quits, 1);
  key(kEnter); // UPDATE
  ASSERT_TRUE(wizard->sessionActive());
  EXPECT_FALSE(key(kEscape));
  EXPECT_EQ(logic.quits, 1);
  EXPECT_FALSE(key(kEscape | Facet::Modifier::Shift));
}

TEST_F(WizardKeyboardTest, TheAboutCardKeepsTheFocusAndGivesItBackWhenItCloses)
{
  key(kTab);
  ASSERT_EQ(focused(), "About");
  // Each close key gets a fresh opening; Tab inside the card does not leave it, and the zero quits
  // at the end show that Escape closed the card rather than pressing QUIT.
  for (const uint32_t closeKey : {kEscape, kEnter, kSpace}) {
    SCOPED_TRACE(closeKey);
    EXPECT_TRUE(key(kEnter));
    ASSERT_TRUE(wizard->overlay()->isVisible());
    EXPECT_EQ(focused(), "card");
    EXPECT_TRUE(key(kTab));
    EXPECT_EQ(focused(), "card");
    EXPECT_TRUE(key(closeKey));
    EXPECT_FALSE(wizard->overlay()->isVisible());
    EXPECT_EQ(focused(), "About");
  }
  EXPECT_EQ(logic.quits, 0);
}

TEST_F(WizardKeyboardTest, AViewChangeUnderTheCardTakesEffectWhenItCloses)
{
  wizard->showAbout();
  window.settle();
  // The view changes while the card shows, but the focus stays on the card; only when the card
  // closes does the focus land on QUIT, the button that UpToDate rings.
  wizard->showUpToDate();
  window.settle();
  EXPECT_EQ(focused(), "card");
  EXPECT_TRUE(key(kEscape));
  EXPECT_EQ(focused(), "QUIT");
  EXPECT_EQ(rings(), "quit");
}

TEST_F(WizardKeyboardTest, TheFocusComesBackAfterTheWindowWasAway)
{
  key(kTab);
  key(kTab);
  ASSERT_EQ(focused(), "QUIT");
  // Losing the window drops the pane's focus but leaves the ring, and Enter then does nothing;
  // once the window is focused again, QUIT has the focus back.
  window.pane().onEvent(Facet::EventType::WindowUnfocused, nullptr, nullptr);
  EXPECT_EQ(focused(), "none");
  EXPECT_EQ(rings(), "quit");
  EXPECT_FALSE(key(kEnter));
  EXPECT_EQ(logic.quits, 0);
  window.pane().onEvent(Facet::EventType::WindowFocused, nullptr, nullptr);
  EXPECT_EQ(focused(), "QUIT");
  EXPECT_TRUE(key(kEnter));
  EXPECT_EQ(logic.quits, 1);
}

} // namespace
