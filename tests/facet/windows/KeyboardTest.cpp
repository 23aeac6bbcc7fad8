// Key codes, physical keys, modifiers, auto-repeat and text from the key tables, typed on the
// headless keyboard (X keycodes of the evdev numbering).
#include "WindowTestSupport.h"

#include "facet/Platform.h"
#include "facet/input/KeyTables.h"
#include "facet/window/WindowImpl.h"

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {
// Key codes of the keys the tests press.
constexpr uint32_t kEscape = 9, kKeyY = 29, kKeyA = 38, kApostrophe = 48, kGrave = 49, kShift = 50, kKeyZ = 52,
                   kF1 = 67, kNumLock = 77, kKeypad7 = 79, kKeypadDecimal = 91, kF12 = 96, kKeypadEnter = 104,
                   kHome = 110, kSuper = 133, kAlt = 64;

// Fixture that creates and shows one recording window, then clears its records, so each test sees
// only the events caused by its own key presses.
class KeyboardTest : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    createShown(m_window);
    m_window.clear();
  }
  void TearDown() override
  {
    // The layout belongs to the headless platform, not to the window, so a test that switched to
    // "de" would otherwise leave that layout for the tests after it.
    DETAIL::HeadlessPlatform::current()->switchLayout("us");
    WindowTest::TearDown();
  }
  // Injects the X key code as a press on the window's headless native window. A second press
  // without a release counts as auto-repeat, as the repeat test shows.
  void press(uint32_t code) { headless(m_window)->injectKey(code, true); }
  void release(uint32_t code) { headless(m_window)->injectKey(code, false); }
  // A full keystroke: one press, then one release of the same code.
  void tap(uint32_t code)
  {
    press(code);
    release(code);
  }

  RecordingWindow m_window;
};

// One row of the parameterised translation test. It gives the layout to switch to and whether Num
// Lock is tapped first. It also gives the X key code to tap, and the key code and physical key
// that both the KeyDown and the KeyUp must carry.
struct tKeyCase {
  const char* name;
  const char* layout;
  bool numLock;
  uint32_t keyCode;
  uint32_t expectedCode;
  // Signed, so that -1 can mark a key without a physical value, as the keypad Enter row uses.
  int32_t expectedPhysical;
};

// The keypad rows set the two tables apart: Num Lock changes the key code of keypad 7 and of
// keypad decimal, but their physical key stays the same. The German rows show that the key code
// follows the layout while the physical key keeps the US position.
const tKeyCase kKeyCases[] = {
    {"KeypadSevenWithNumLockOffIsKeypadHome", "us", false, kKeypad7, Key::Keypad | Key::Home, Key::Keypad | '7'},
    {"KeypadSevenWithNumLockOnIsKeypadSeven", "us", true, kKeypad7, Key::Keypad | '7', Key::Keypad | '7'},
    {"KeypadEnterHasNoPhysicalKey", "us", false, kKeypadEnter, 0x800005, -1},
    {"KeypadDecimalIsACommaInBothTables", "us", true, kKeypadDecimal, Key::Keypad | ',', Key::Keypad | ','},
    {"KeypadDecimalWithNumLockOffIsKeypadDelete", "us", false, kKeypadDecimal, Key::Keypad | Key::Delete,
     Key::Keypad | ','},
    {"HomeIsNotAKeypadKey", "us", false, kHome, Key::Home, Key::Home},
    {"LetterFollowsTheLayout", "us", false, kKeyA, 'A', 'A'},
    {"EscapeHasAFixedValue", "us", false, kEscape, Key::Escape, Key::Escape},
    {"FunctionKeyOne", "us", false, kF1, 0x10001, 0x10001},
    {"FunctionKeyTwelve", "us", false, kF12, 0x1000C, 0x1000C},
    {"GermanZIsAtThePhysicalY", "de", false, kKeyY, 'Z', 'Y'},
    {"GermanYIsAtThePhysicalZ", "de", false, kKeyZ, 'Y', 'Z'},
    {"GermanUmlautIsItsUpperCase", "de", false, kApostrophe, 0xC4, '"'},
};

class KeyTranslationTest : public KeyboardTest, public testing::WithParamInterface<tKeyCase> {};
} // namespace

TEST_P(KeyTranslationTest, GivesKeyCodeAndPhysicalKey)
{
  const tKeyCase& key = GetParam();
  DETAIL::HeadlessPlatform::current()->switchLayout(key.layout);
  // Num Lock is toggled by a whole tap. Its own events are cleared on the next line, so the counts
  // below see only the tested key.
  if (key.numLock)
    tap(kNumLock);
  m_window.clear();
  tap(key.keyCode);
  const auto downs = m_window.ofType(EventType::KeyDown);
  const auto ups = m_window.ofType(EventType::KeyUp);
  // ASSERT rather than EXPECT, because the indexing below would read past the vector if the tap
  // gave no event.
  ASSERT_EQ(downs.size(), 1u);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(downs[0].keyDown.keyCode, key.expectedCode);
  EXPECT_EQ(downs[0].keyDown.physicalKey, key.expectedPhysical);
  EXPECT_TRUE(downs[0].keyDown.firstPress);
  EXPECT_EQ(ups[0].keyUp.keyCode, key.expectedCode);
  EXPECT_EQ(ups[0].keyUp.physicalKey, key.expectedPhysical);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslationTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<tKeyCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, LayoutChangeRebuildsTheLayoutTable)
{
  // The reference is taken before the switch, and the same reference reads the German values
  // afterwards, so switching rewrites this table in place.
  const auto& table = DETAIL::KeyTables::instance().virtualKeys();
  EXPECT_EQ(table[kKeyY], 'Y');
  DETAIL::HeadlessPlatform::current()->switchLayout("de");
  EXPECT_EQ(table[kKeyY], 'Z');
  EXPECT_EQ(table[kKeyZ], 'Y');
  // The physical table still holds the US letter after the switch to German.
  EXPECT_EQ(DETAIL::KeyTables::instance().physicalKeys()[0x15], 'Y');
}

// The Super key on its own sends a KeyDown with key code 0 and no modifier change. Only when Shift
// is already held does it count, giving a second ModifiersChanged with its own combined value,
// which later keys then carry.
TEST_F(KeyboardTest, WindowsKeyCountsOnlyWithAnotherModifier)
{
  press(kSuper);
  EXPECT_EQ(m_window.ofType(EventType::ModifiersChanged).size(), 0u);
  ASSERT_EQ(m_window.ofType(EventType::KeyDown).size(), 1u);
  EXPECT_EQ(m_window.ofType(EventType::KeyDown)[0].keyDown.keyCode, 0u);
  release(kSuper);
  // Released and cleared, so the Shift part starts with no held keys and no records.
  m_window.clear();

  press(kShift);
  press(kSuper);
  const auto changes = m_window.ofType(EventType::ModifiersChanged);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].modifiers, Modifier::Shift);
  EXPECT_EQ(changes[1].modifiers, 0x11000000u);
  press(kKeyA);
  // The letter's key code is the combined modifier value ORed with 'A'.
  EXPECT_EQ(m_window.ofType(EventType::KeyDown).back().keyDown.keyCode, 0x11000000u | 'A');
}

TEST_F(KeyboardTest, AltAloneChangesOnlyTheModifiers)
{
  // Alt pressed and released with nothing in between sends no key events at all. It only sets the
  // modifiers to Alt and then back to 0.
  tap(kAlt);
  EXPECT_EQ(m_window.ofType(EventType::KeyDown).size(), 0u);
  EXPECT_EQ(m_window.ofType(EventType::KeyUp).size(), 0u);
  const auto changes = m_window.ofType(EventType::ModifiersChanged);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].modifiers, Modifier::Alt);
  EXPECT_EQ(changes[1].modifiers, 0u);
}

TEST_F(KeyboardTest, HeldKeyRepeatsItsPressThenReleasesOnce)
{
  // Three presses without a release count as one press and two repeats. Each gives a KeyDown
  // followed by its Text, and the single release gives one KeyUp.
  press(kKeyA);
  press(kKeyA);
  press(kKeyA);
  release(kKeyA);
  EXPECT_EQ(m_window.types(),
            (std::vector<uint32_t>{EventType::KeyDown, EventType::Text, EventType::KeyDown, EventType::Text,
                                   EventType::KeyDown, EventType::Text, EventType::KeyUp}));
  const auto downs = m_window.ofType(EventType::KeyDown);
  // Only the first KeyDown has firstPress set, which is how repeats are told apart.
  EXPECT_TRUE(downs[0].keyDown.firstPress);
  EXPECT_FALSE(downs[1].keyDown.firstPress);
  EXPECT_FALSE(downs[2].keyDown.firstPress);
}

TEST_F(KeyboardTest, TextIsUtf8OfTheTypedCharacter)
{
  // Unshifted and shifted A type lower and upper case. Under the German layout the apostrophe key
  // types a two-byte UTF-8 character. The dead key sends a DeadKey event carrying its text instead
  // of a Text event, which is why only three Text events are expected.
  tap(kKeyA);
  press(kShift);
  tap(kKeyA);
  release(kShift);
  DETAIL::HeadlessPlatform::current()->switchLayout("de");
  tap(kApostrophe);
  tap(kGrave); // a dead circumflex
  const auto texts = m_window.ofType(EventType::Text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "a");
  EXPECT_EQ(texts[1].text, "A");
  EXPECT_EQ(texts[2].text, "\xC3\xA4");
  const auto dead = m_window.ofType(EventType::DeadKey);
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0].text, "^");
}

TEST_F(KeyboardTest, UnhandledKeyboardEventsBubbleToTheApplication)
{
  // With the window not handling keys, its KeyDown, Text and KeyUp reach the application in that
  // order.
  m_window.handleKeys = false;
  tap(kKeyA);
  EXPECT_EQ(application().bubbled, (std::vector<uint32_t>{EventType::KeyDown, EventType::Text, EventType::KeyUp}));
}

TEST_F(KeyboardTest, ModalWindowTakesTheKeysOfOtherWindows)
{
  RecordingWindow dialog;
  ASSERT_TRUE(dialog.create(updaterParameters("dialog"), eNormalWindow));
  // While a modal window is set, keys aimed at the main window do not reach it. Setting nullptr
  // lifts that, and the second tap then reaches the window again.
  DETAIL::setModalWindow(dialog.impl());
  tap(kKeyA);
  EXPECT_TRUE(m_window.records.empty());
  DETAIL::setModalWindow(nullptr);
  tap(kKeyA);
  EXPECT_FALSE(m_window.records.empty());
}
