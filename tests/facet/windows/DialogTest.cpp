// The message-box dialog on the headless platform: the idle handler plays the user while the
// dialog's own loop runs.
#include "WindowTestSupport.h"

#include "facet/Platform.h"
#include "facet/window/MessageBoxDialog.h"
#include "orbis/MessageBox.h"

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {
constexpr uint32_t kTab = 23, kReturn = 36, kEscape = 9, kKeyA = 38;

class DialogTest : public WindowTest {
protected:
  // SetUp makes showMessageBox go through the facet message-box dialog on the headless platform.
  // It keeps the presenter that was installed before, so TearDown can put it back.
  void SetUp() override
  {
    WindowTest::SetUp();
    m_previous = Kelo::Orbis::setMessageBoxPresenter(DETAIL::presentMessageBoxDialog);
  }
  void TearDown() override
  {
    // The idle handler is cleared first because its lambda captures this fixture. The platform
    // must not call it after the test has ended.
    DETAIL::HeadlessPlatform::current()->setIdleHandler({});
    Kelo::Orbis::setMessageBoxPresenter(std::move(m_previous));
    WindowTest::TearDown();
  }
  // The dialog: the newest headless window.
  static DETAIL::HeadlessWindow& dialog() { return *DETAIL::HeadlessPlatform::current()->windows().back(); }
  // Runs the actions once, when the dialog waits for the user the first time.
  void whenShown(std::function<void(DETAIL::HeadlessWindow&)> actions)
  {
    // Each call builds a new lambda with its own idleCalls counter starting at 0. A test can
    // therefore call whenShown before each dialog it shows, and every dialog gets its own first
    // call.
    DETAIL::HeadlessPlatform::current()->setIdleHandler([this, actions = std::move(actions), idleCalls = 0]() mutable {
      ++idleCalls;
      if (idleCalls == 1) {
        // The screen, title and screenshot are taken before the actions run. They show the dialog
        // as it first waits, before any key or click changes its focus.
        const Picture& screen = dialog().screen();
        // m_seen stays null when the screen has no pixels. The copy below is then skipped, and the
        // test that needs the shot fails on its assertions.
        m_seen = screen.hasPixels() ? &dialog() : nullptr;
        m_title = dialog().title();
        // The pixel count is computed in size_t. For example, a 400 by 150 screen copies 60000
        // pixels into a shot allocated to the same size.
        if (m_seen && m_shot.allocate(screen.width(), screen.height(), true))
          std::copy(screen.pixels(), screen.pixels() + size_t(screen.width()) * screen.height(), m_shot.pixels());
        actions(dialog());
      } else if (idleCalls == 1000) {
        // The actions did not answer: end the dialog so the test fails instead of hanging.
        ADD_FAILURE() << "the dialog is still open";
        dialog().injectCloseRequest();
      }
    });
  }
  // Presses and then releases button 1 at 5 pixels inside the top-left corner of the button. The
  // button's place comes from the same buttonRect layout the dialog uses, so clicks follow any
  // change in that layout.
  static void click(DETAIL::HeadlessWindow& window, size_t count, size_t index)
  {
    // buttonRect takes the client size, so the frame is asked for its client rectangle rather than
    // the outer one.
    const Rect client = window.frame(true);
    const Rect button = DETAIL::MessageBoxDialog::buttonRect({client.width(), client.height()}, count, index);
    window.injectButton(button.left + 5, button.top + 5, 1, true, 1000);
    window.injectButton(button.left + 5, button.top + 5, 1, false, 1010);
  }

  // Filled by SetUp and given back to setMessageBoxPresenter in TearDown.
  Kelo::Orbis::MessageBoxPresenter m_previous;
  // m_seen, m_title and m_shot are written only on the first idle call. They are read after
  // showMessageBox has returned.
  DETAIL::HeadlessWindow* m_seen = nullptr;
  std::string m_title;
  Picture m_shot;
};

// A button set outside the vocabulary (OK alone) and a default that names no answer.
constexpr auto kUnknownSet = static_cast<Kelo::Orbis::eMessageBoxButtons>(9);
constexpr auto kNoDefault = static_cast<Kelo::Orbis::eMessageBoxAnswer>(-1);

// One keyboard case: the button set and default button passed to showMessageBox, the keys pressed
// and released in order, and the answer expected. The answer is an int because it is compared with
// showMessageBox's result.
struct tKeyCase {
  const char* name;
  Kelo::Orbis::eMessageBoxButtons buttonSet;
  Kelo::Orbis::eMessageBoxAnswer defaultButton;
  std::vector<uint32_t> keys;
  int expected;
};

// Traces: for abort/retry/ignore, Escape changes nothing, so the Return that follows answers the
// focused default, Ignore. For the unknown set, Tab has only the one OK button to move to, so
// Return still answers OK.
const tKeyCase kKeyCases[] = {
    {"EnterAnswersTheDefaultNo", Kelo::Orbis::eButtonsYesNo, Kelo::Orbis::eNo, {kReturn}, Kelo::Orbis::eNo},
    {"EnterAnswersTheFirstWithoutADefault", Kelo::Orbis::eButtonsYesNo, kNoDefault, {kReturn}, Kelo::Orbis::eYes},
    {"TabMovesTheFocusToNo", Kelo::Orbis::eButtonsYesNo, Kelo::Orbis::eYes, {kTab, kReturn}, Kelo::Orbis::eNo},
    {"EscapeWithYesNoIsNo", Kelo::Orbis::eButtonsYesNo, Kelo::Orbis::eYes, {kEscape}, Kelo::Orbis::eNo},
    {"EscapeWithCancelIsCancel", Kelo::Orbis::eButtonsYesNoCancel, Kelo::Orbis::eYes, {kEscape}, Kelo::Orbis::eCancel},
    {"EscapeWithOkOnlyIsOk", Kelo::Orbis::eButtonsOK, Kelo::Orbis::eOK, {kEscape}, Kelo::Orbis::eOK},
    {"EscapeWithoutCancelOrNoDoesNothing",
     Kelo::Orbis::eButtonsAbortRetryIgnore,
     Kelo::Orbis::eIgnore,
     {kEscape, kReturn},
     Kelo::Orbis::eIgnore},
    {"UnknownSetIsOneOkButton", kUnknownSet, Kelo::Orbis::eOK, {kTab, kReturn}, Kelo::Orbis::eOK},
    {"OtherKeysDoNotAnswer",
     Kelo::Orbis::eButtonsOKCancel,
     Kelo::Orbis::eCancel,
     {kKeyA, kReturn},
     Kelo::Orbis::eCancel},
};

// The fixture is combined with WithParamInterface so TEST_P can run every entry of kKeyCases
// against DialogTest's setup.
class DialogKeyTest : public DialogTest, public testing::WithParamInterface<tKeyCase> {};
} // namespace

TEST_P(DialogKeyTest, AnswersFromTheKeyboard)
{
  const tKeyCase& c = GetParam();
  // The keys must be injected from the idle handler because showMessageBox blocks while the dialog
  // runs its own loop. Capturing c by reference is valid because the handler only runs inside that
  // call.
  whenShown([&](DETAIL::HeadlessWindow& window) {
    for (uint32_t key : c.keys) {
      window.injectKey(key, true);
      window.injectKey(key, false);
    }
  });
  // showMessageBox returns only once the dialog has an answer, or once the 1000th idle call has
  // closed it.
  EXPECT_EQ(Kelo::Orbis::showMessageBox("Text", c.buttonSet, c.defaultButton, Kelo::Orbis::eIconNone, "Caption"),
            c.expected);
}

// Each test is named after the case's name field. Googletest accepts only letters, digits and
// underscores in such names.
INSTANTIATE_TEST_SUITE_P(Keys, DialogKeyTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<tKeyCase>& info) { return std::string(info.param.name); });

TEST_F(DialogTest, ClickAnswersWithTheButtonClicked)
{
  // Three complete dialogs run in one test, one for each button index. Each iteration installs a
  // fresh idle handler.
  for (size_t index : {0u, 1u, 2u}) {
    whenShown([&](DETAIL::HeadlessWindow& window) { click(window, 3, index); });
    // Button indices 0, 1 and 2 answer Yes, No and Cancel in that order.
    const int expected[] = {Kelo::Orbis::eYes, Kelo::Orbis::eNo, Kelo::Orbis::eCancel};
    EXPECT_EQ(Kelo::Orbis::showMessageBox("Save?", Kelo::Orbis::eButtonsYesNoCancel, Kelo::Orbis::eNo,
                                          Kelo::Orbis::eIconQuestion, "Editor"),
              expected[index]);
  }
}

TEST_F(DialogTest, ClosingTheDialogIsLikeEscape)
{
  // A close request is answered the way Escape is. With Yes/No buttons that gives No, even though
  // Yes is the default.
  whenShown([](DETAIL::HeadlessWindow& window) { window.injectCloseRequest(); });
  EXPECT_EQ(Kelo::Orbis::showMessageBox("Quit?", Kelo::Orbis::eButtonsYesNo, Kelo::Orbis::eYes,
                                        Kelo::Orbis::eIconWarning, "Close"),
            Kelo::Orbis::eNo);
}

TEST_F(DialogTest, ShowsTheCaptionAndFocusesTheDefaultButton)
{
  // Return only ends the dialog. Everything this test checks was captured on the first idle call,
  // before the Return.
  whenShown([](DETAIL::HeadlessWindow& window) {
    window.injectKey(kReturn, true);
    window.injectKey(kReturn, false);
  });
  Kelo::Orbis::showMessageBox("A question\nover two lines", Kelo::Orbis::eButtonsYesNo, Kelo::Orbis::eNo,
                              Kelo::Orbis::eIconQuestion, "Question caption");
  EXPECT_EQ(m_title, "Question caption");
  ASSERT_NE(m_seen, nullptr);
  ASSERT_TRUE(m_shot.hasPixels());
  // The screenshot's size is used as the client size, so buttonRect yields the rectangles the
  // dialog drew.
  const Size client{int32_t(m_shot.width()), int32_t(m_shot.height())};
  const Rect yes = DETAIL::MessageBoxDialog::buttonRect(client, 2, 0);
  const Rect no = DETAIL::MessageBoxDialog::buttonRect(client, 2, 1);
  // The focus colour appears on the two leftmost columns of No, 5 pixels down, and not on Yes.
  // This shows that the default No, not the first button, holds the focus.
  const uint32_t focus = 0xFF0078D7;
  EXPECT_EQ(m_shot.pixel(uint32_t(no.left), uint32_t(no.top + 5)), focus);
  EXPECT_EQ(m_shot.pixel(uint32_t(no.left + 1), uint32_t(no.top + 5)), focus);
  EXPECT_NE(m_shot.pixel(uint32_t(yes.left), uint32_t(yes.top + 5)), focus);
  // Text was drawn: some pixel of the text area is darker than the background.
  bool dark = false;
  // Scans rows 14 to 39 and the columns from 60 to 14 short of the right edge. Any pixel whose low
  // byte is below 0x80 counts as drawn text.
  for (uint32_t y = 14; y < 40; ++y)
    for (uint32_t x = 60; x < m_shot.width() - 14; ++x)
      dark = dark || (m_shot.pixel(x, y) & 0xFF) < 0x80;
  EXPECT_TRUE(dark);
}

TEST_F(DialogTest, OtherWindowsGetNoInputWhileItRuns)
{
  RecordingWindow main;
  createShown(main);
  // The records from creating and showing the window are dropped, so only what happens during the
  // dialog is counted.
  main.clear();
  whenShown([&](DETAIL::HeadlessWindow& window) {
    // Keys and a button press are sent to the main window while the dialog is modal. The dialog
    // itself gets only a key press, no release, and that answers it.
    headless(main)->injectKey(kKeyA, true);
    headless(main)->injectKey(kKeyA, false);
    headless(main)->injectButton(5, 5, 1, true, 0);
    window.injectKey(kReturn, true);
  });
  Kelo::Orbis::showMessageBox("Modal", Kelo::Orbis::eButtonsOK, Kelo::Orbis::eOK, Kelo::Orbis::eIconNone, "Modal");
  // No key or click reached it; once answered, the box gives the keyboard back to it.
  ASSERT_EQ(main.records.size(), 1u);
  EXPECT_EQ(main.records.front().type, EventType::WindowFocused);
  main.clear();
  // Once the dialog has gone, a key sent to the main window reaches it again.
  headless(main)->injectKey(kKeyA, true);
  EXPECT_FALSE(main.records.empty());
}
