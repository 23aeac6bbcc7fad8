// The menu bar without a display: the bar's navigation model as a table, the strip above the
// client area of a headless window (client size, client coordinates, what widgets paint), menus
// opened from it by keys and by the pointer, and the accelerator table.
#include "PngWriter.h"
#include "WindowTestSupport.h"

#include "facet/Platform.h"
#include "facet/menu/AcceleratorManagerImplMap.h"
#include "facet/menu/HMenu.h"
#include "facet/menu/MenuBarNavigation.h"
#include "facet/menu/MenuPopup.h"
#include "facet/menu/MenuPreparation.h"
#include "facet/menu/MenuText.h"
#include "facet/window/MenuBarFrame.h"
#include "facet/window/WindowImpl.h"

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {

namespace E = EventType;
using Navigation = DETAIL::MenuBarNavigation;

// F10 as a Facet key code, nine function keys past F1. It is not the same as kKeyF10, the X key
// code used by the window tests below.
constexpr uint32_t kF10 = uint32_t(Key::F1) + 9;

TEST(MenuText, MarksAreDroppedAndTheAccessKeyFound)
{
  struct tCase {
    const char* text;
    const char* shown;
    uint32_t mnemonic;
    size_t offset;
  };
  // shownMenuText drops each single "&" and turns "&&" into "&". menuMnemonic gives the upper-case
  // character after the first single "&" and its offset in the shown text: 4 for "R&&D &tools",
  // since "R&D " is four characters. A trailing "&" has nothing after it, so it is shown as is and
  // gives no mnemonic.
  const tCase cases[] = {
      {"&File", "File", 'F', 0},
      {"Save &as", "Save as", 'A', 5},
      {"R&&D &tools", "R&D tools", 'T', 4},
      {"No mark", "No mark", 0, 0},
      {"&\xC3\xBC"
       "ber",
       "\xC3\xBC"
       "ber",
       0xDC, 0},
      {"Trailing&", "Trailing&", 0, 0},
  };
  for (const tCase& c : cases) {
    EXPECT_EQ(DETAIL::shownMenuText(c.text), c.shown) << c.text;
    EXPECT_EQ(DETAIL::menuMnemonic(c.text).character, c.mnemonic) << c.text;
    // The offset is checked only for rows that have an access key.
    if (c.mnemonic != 0) {
      EXPECT_EQ(DETAIL::menuMnemonic(c.text).shownOffset, c.offset) << c.text;
    }
  }
}

// Titles: &File, &Edit (greyed), &View, &Help.
struct tInput {
  // One input fed to the navigation model: a key code, Alt pressed and released alone, or the end
  // of an opened menu together with how it ended.
  enum eKind { eKey, eAltAlone, eMenuEnd } kind;
  uint32_t keyCode = 0;
  Navigation::eMenuEnd end = Navigation::eMenuCancelled;
};
tInput key(uint32_t keyCode)
{
  return {tInput::eKey, keyCode};
}
const tInput kAltAlone{tInput::eAltAlone};
tInput ended(Navigation::eMenuEnd end)
{
  return {tInput::eMenuEnd, 0, end};
}

TEST(MenuBarNavigation, KeysMoveOpenAndLeaveAsADesktopMenuBarDoes)
{
  struct tCase {
    const char* name;
    std::vector<tInput> inputs;
    bool lastTaken; // whether the bar took the last key
    Navigation::eAction lastAction;
    int lastTitle; // the title the last step opens
    int selected;
    bool keyboard;
  };
  const uint32_t alt = Modifier::Alt;
  // Each case runs its inputs on a fresh model and checks only the last step, plus the selected
  // title and keyboard mode at the end. Edit, the greyed title, is skipped by the arrows, and its
  // access key is not taken.
  const tCase cases[] = {
      {"F10 selects the first title", {key(kF10)}, true, Navigation::eRedraw, -1, 0, true},
      {"Right passes over the greyed title", {key(kF10), key(Key::Right)}, true, Navigation::eRedraw, -1, 2, true},
      {"Left wraps to the last", {key(kF10), key(Key::Left)}, true, Navigation::eRedraw, -1, 3, true},
      {"Right wraps to the first",
       {key(kF10), key(Key::Right), key(Key::Right), key(Key::Right)},
       true,
       Navigation::eRedraw,
       -1,
       0,
       true},
      {"Down opens", {key(kF10), key(Key::Right), key(Key::Down)}, true, Navigation::eOpen, 2, 2, true},
      {"Enter opens", {key(kF10), key(Key::Enter)}, true, Navigation::eOpen, 0, 0, true},
      {"Up opens", {key(kF10), key(Key::Up)}, true, Navigation::eOpen, 0, 0, true},
      {"Escape leaves", {key(kF10), key(Key::Escape)}, true, Navigation::eRedraw, -1, -1, false},
      {"F10 again leaves", {key(kF10), key(kF10)}, true, Navigation::eRedraw, -1, -1, false},
      {"an access key opens in keyboard mode", {key(kF10), key('H')}, true, Navigation::eOpen, 3, 3, true},
      {"another key is swallowed", {key(kF10), key('X')}, true, Navigation::eNothing, -1, 0, true},
      {"Alt + access key opens", {key(alt | 'V')}, true, Navigation::eOpen, 2, 2, true},
      {"Alt + a greyed title's key is the window's", {key(alt | 'E')}, false, Navigation::eNothing, -1, -1, false},
      {"an access key without Alt is the window's", {key('V')}, false, Navigation::eNothing, -1, -1, false},
      {"Shift + F10 is the window's", {key(Modifier::Shift | kF10)}, false, Navigation::eNothing, -1, -1, false},
      {"Caps Lock does not matter", {key(Modifier::CapsLock | kF10)}, true, Navigation::eRedraw, -1, 0, true},
      {"Alt alone selects the first title", {kAltAlone}, true, Navigation::eRedraw, -1, 0, true},
      {"Alt alone twice leaves", {kAltAlone, kAltAlone}, true, Navigation::eRedraw, -1, -1, false},
      {"Escape in the menu keeps the title",
       {key(kF10), key(Key::Right), key(Key::Down), ended(Navigation::eMenuEscaped)},
       true,
       Navigation::eNothing,
       -1,
       2,
       true},
      {"a command chosen leaves the bar",
       {key(kF10), key(Key::Down), ended(Navigation::eMenuChosen)},
       true,
       Navigation::eNothing,
       -1,
       -1,
       false},
      {"a click elsewhere leaves the bar",
       {key(alt | 'F'), ended(Navigation::eMenuCancelled)},
       true,
       Navigation::eNothing,
       -1,
       -1,
       false},
  };
  for (const tCase& c : cases) {
    Navigation navigation;
    navigation.setTitles({{'F', true}, {'E', false}, {'V', true}, {'H', true}});
    bool taken = true;
    Navigation::tStep step;
    for (const tInput& input : c.inputs) {
      // step and taken are reset for each input, so after Alt alone or a menu end, taken stays
      // true and the step reports eNothing.
      step = {};
      taken = true;
      switch (input.kind) {
      case tInput::eKey:
        taken = navigation.takesKey(input.keyCode);
        step = navigation.key(input.keyCode);
        break;
      case tInput::eAltAlone: step = navigation.altAlone(); break;
      case tInput::eMenuEnd: navigation.menuEnded(input.end); break;
      }
      // The model is told the menu opened before the next input, so a later menu end applies to an
      // open menu.
      if (step.action == Navigation::eOpen)
        navigation.opened(step.title);
    }
    EXPECT_EQ(taken, c.lastTaken) << c.name;
    EXPECT_EQ(step.action, c.lastAction) << c.name;
    EXPECT_EQ(step.title, c.lastTitle) << c.name;
    EXPECT_EQ(navigation.selected(), c.selected) << c.name;
    EXPECT_EQ(navigation.keyboardMode(), c.keyboard) << c.name;
  }
}

TEST(MenuBarNavigation, ABarWithNothingToOpenTakesNoKeys)
{
  Navigation navigation;
  // A bar whose only title is greyed does nothing on F10 and stays out of keyboard mode. A bar
  // with no titles does not even take the key.
  navigation.setTitles({{'F', false}});
  EXPECT_EQ(navigation.key(kF10).action, Navigation::eNothing);
  EXPECT_FALSE(navigation.keyboardMode());
  navigation.setTitles({});
  EXPECT_FALSE(navigation.takesKey(kF10));
}

TEST(AcceleratorManagerImplMap, AddLookUpAndRemoveByTheWholeKeyCode)
{
  // Keys are matched on the whole code, modifier bits included, so Ctrl+S, S, Shift+S and Caps
  // Lock+Ctrl+S are four different keys. Adding a bound key rebinds it, as the lookup of 103
  // shows, but returns false. remove reports whether the key was bound.
  AcceleratorManagerImplMap table;
  EXPECT_TRUE(table.empty());
  const uint32_t ctrlS = Modifier::Ctrl | 'S';
  EXPECT_TRUE(table.add(ctrlS, 101));
  EXPECT_TRUE(table.add('S', 102));
  EXPECT_FALSE(table.add(ctrlS, 103)) << "a bound key is bound anew";
  struct tCase {
    uint32_t keyCode;
    std::optional<uint32_t> command;
  };
  const tCase cases[] = {
      {ctrlS, 103u}, {'S', 102u}, {Modifier::Shift | 'S', std::nullopt}, {Modifier::CapsLock | ctrlS, std::nullopt}};
  for (const tCase& c : cases)
    EXPECT_EQ(table.lookup(c.keyCode), c.command) << std::hex << c.keyCode;
  EXPECT_TRUE(table.remove(ctrlS));
  EXPECT_FALSE(table.remove(ctrlS));
  EXPECT_EQ(table.lookup(ctrlS), std::nullopt);
  EXPECT_EQ(table.size(), 1u);
}

// A bar: &File [&Open (1), &Save (2, greyed by its update), &Quit (3)], &Edit (greyed),
// &View [&Zoom (30301), &Toolbar (4)].
struct tBar {
  // Shared pointers, because the bar and the windows hold the menus too, and tests check when the
  // last holder lets go.
  std::shared_ptr<HMenu> file = std::make_shared<HMenu>();
  std::shared_ptr<HMenu> edit = std::make_shared<HMenu>();
  std::shared_ptr<HMenu> view = std::make_shared<HMenu>();
  std::shared_ptr<HMenuBar> bar = std::make_shared<HMenuBar>();
  tBar()
  {
    file->appendItem(1, "&Open");
    file->appendItem(2, "&Save");
    file->appendItem(3, "&Quit");
    edit->appendItem(5, "&Undo");
    view->appendItem(ZoomWindowCommand, "&Zoom");
    view->appendItem(4, "&Toolbar");
    bar->appendSubMenu("&File", file);
    bar->appendSubMenu("&Edit", edit);
    bar->appendSubMenu("&View", view);
    // Greys the title at index 1, Edit, on the bar itself. Save is greyed another way, by the
    // fixture's item update handler.
    bar->enableItemAt(1, false);
  }
};

// X keycodes of the headless US layout.
constexpr uint32_t kKeyEscape = 9, kKeyReturn = 36, kKeyF10 = 76, kKeyDown = 116, kKeyRight = 114, kKeyAlt = 64,
                   kKeyV = 55, kKeyT = 28;

class MenuBarTest : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    createShown(m_window);
    // Records each MenuUpdate and each item update's command in m_updates, and each command in
    // m_commands.
    m_window.handler = [this](uint32_t type, void* data) {
      if (type == E::MenuUpdate)
        m_updates.push_back(E::MenuUpdate);
      if (type == E::MenuItemUpdate) {
        auto* item = static_cast<tMenuItemUpdateData*>(data);
        m_updates.push_back(item->command);
        // Greys Save when it is updated and reports the event handled only if that call succeeded.
        // Other items stay enabled.
        return item->command == 2 && item->menu->enableItem(2, false);
      }
      if (type == E::Command)
        m_commands.push_back(static_cast<tCommandData*>(data)->command);
      return false;
    };
  }
  void TearDown() override
  {
    // The idle handler set by play lives on the platform, so it is cleared for the tests after
    // this one.
    DETAIL::HeadlessPlatform::current()->setIdleHandler({});
    WindowTest::TearDown();
  }
  DETAIL::MenuBarFrame& frame() { return *m_window.impl()->menuBarFrame(); }
  // 0 while no strip is shown, as after removing the bar or in full screen.
  int32_t strip() { return frame().stripHeight(); }
  // The centre of a title in the native window.
  Point titleCentre(int title)
  {
    const Rect r = frame().strip().titleRect(title);
    // Integer halves of the title rectangle, in native window coordinates, where the strip starts
    // at y 0.
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void press(uint32_t keyCode)
  {
    headless(m_window)->injectKey(keyCode, true);
    headless(m_window)->injectKey(keyCode, false);
  }
  void click(DETAIL::HeadlessWindow& window, Point point)
  {
    // Timestamps rise by 1000 before each press and by 10 to its release, so each click's times
    // come after the previous click's.
    window.injectButton(point.x, point.y, 1, true, m_time += 1000);
    window.injectButton(point.x, point.y, 1, false, m_time += 10);
  }
  // Each time an open menu waits for the user, the next step acts on the newest window.
  void play(std::vector<std::function<void(DETAIL::HeadlessWindow&)>> steps)
  {
    // An opened menu waits in a loop that calls the platform's idle handler, and each call runs
    // the next step on the newest headless window, the popup. Steps must be set before the key or
    // click that opens the menu. A call after the last step fails the test and closes the menu, so
    // the test does not hang.
    DETAIL::HeadlessPlatform::current()->setIdleHandler([steps, next = size_t(0)]() mutable {
      DETAIL::HeadlessWindow& menu = *DETAIL::HeadlessPlatform::current()->windows().back();
      // The steps are copied into the lambda and the mutable counter lives with it, so the handler
      // keeps its place across calls after play has returned.
      if (next < steps.size())
        steps[next++](menu);
      else {
        ADD_FAILURE() << "a menu is still open after the last step";
        menu.injectCloseRequest();
      }
    });
  }
  std::function<void(DETAIL::HeadlessWindow&)> keys(const std::vector<uint32_t>& codes)
  {
    return [codes](DETAIL::HeadlessWindow& window) {
      for (const uint32_t code : codes) {
        window.injectKey(code, true);
        window.injectKey(code, false);
      }
    };
  }
  // Clicks the item at the position of the newest menu.
  std::function<void(DETAIL::HeadlessWindow&)> clickItem(int position)
  {
    return [this, position](DETAIL::HeadlessWindow& menu) {
      using Popup = DETAIL::MenuPopup;
      // x 40 falls inside the item, and y is the middle of the given row. For example, row 2 lies
      // at the border plus two and a half item heights.
      click(menu, {40, Popup::kBorder + position * Popup::kItemHeight + Popup::kItemHeight / 2});
    };
  }

  tBar m_bar;
  RecordingWindow m_window;
  std::vector<uint32_t> m_updates;
  std::vector<uint32_t> m_commands;
  uint32_t m_time = 0;
};

TEST_F(MenuBarTest, TheStripSitsAboveAClientAreaThatKeepsItsSize)
{
  const Size client{627, 335};
  // Adding the bar grows the native frame by the strip height while the client size stays 627 by
  // 335. Because the window has a fixed size, its minimum grows too. Client point 0,0 maps to the
  // screen just below the strip.
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  ASSERT_GT(strip(), 0);
  EXPECT_EQ(m_window.getSize(GeometryFlag::Client), client);
  DETAIL::HeadlessWindow& native = *headless(m_window);
  EXPECT_EQ(native.frame(true).height(), client.height + strip());
  EXPECT_EQ(native.minimumSize(), (Size{client.width, client.height + strip()})) << "fixed size follows";
  EXPECT_EQ(m_window.clientPointToScreen({0, 0}).y, native.frame(true).top + strip());

  // Client coordinates stay relative to the client area; the strip keeps its own clicks.
  m_window.clear();
  // A click 5 pixels below the strip arrives at client y 5. The click on the strip itself, at y 3,
  // is not delivered, so only two button events come.
  native.injectButton(10, strip() + 5, 1, true, 1000);
  native.injectButton(10, strip() + 5, 1, false, 1010);
  native.injectButton(client.width - 5, 3, 1, true, 3000); // on the strip, right of the titles
  native.injectButton(client.width - 5, 3, 1, false, 3010);
  const auto buttons = m_window.ofType(E::MouseButton);
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].button.y, 5);
  EXPECT_EQ(buttons[0].button.x, 10);

  // What the window paints lands below the strip.
  Picture canvas;
  // The red canvas is exactly client-sized. Row strip() turns red, while row strip() - 1 and row 0
  // do not.
  ASSERT_TRUE(canvas.allocate(uint32_t(client.width), uint32_t(client.height), true));
  canvas.fill(0xFFFF0000);
  m_window.handler = [&](uint32_t type, void* data) {
    if (type == E::WindowPaint)
      static_cast<tPaintData*>(data)->context->present(canvas);
    return type == E::WindowPaint;
  };
  m_window.invalidateAll();
  native.reportPendingExposures();
  EXPECT_EQ(native.screen().pixel(300, uint32_t(strip())), 0xFFFF0000u);
  EXPECT_NE(native.screen().pixel(300, uint32_t(strip() - 1)), 0xFFFF0000u);
  EXPECT_NE(native.screen().pixel(300, 0), 0xFFFF0000u);

  // Removing the bar gives the height back.
  std::weak_ptr<HMenuBar> previous = m_bar.bar;
  // The test drops its own pointer first, so once the window lets the bar go, the weak pointer
  // expiring shows no one else held it.
  m_bar.bar.reset();
  ASSERT_TRUE(m_window.setMenuBar(nullptr));
  EXPECT_TRUE(previous.expired()) << "the window let the previous bar go";
  EXPECT_EQ(strip(), 0);
  EXPECT_EQ(native.frame(true).height(), client.height);
  EXPECT_EQ(m_window.getSize(GeometryFlag::Client), client);
}

TEST_F(MenuBarTest, KeyboardModeHighlightsTheTitleAndUnderlinesTheAccessKeys)
{
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  DETAIL::HeadlessWindow& native = *headless(m_window);
  const auto stripPixels = [&] {
    std::vector<uint32_t> pixels;
    // Rows are stored one after another, 627 pixels wide, so pixel x, y sits at y times 627 plus
    // x, as the indexing below uses.
    for (int32_t y = 0; y < strip(); ++y)
      for (int32_t x = 0; x < 627; ++x)
        pixels.push_back(native.screen().pixel(uint32_t(x), uint32_t(y)));
    return pixels;
  };
  const std::vector<uint32_t> before = stripPixels();
  press(kKeyF10);
  const std::vector<uint32_t> after = stripPixels();
  // Both looks saved to be looked at.
  const std::string directory = SCREENSHOT_DIRECTORY;
  // The PNGs go to the directory named by SCREENSHOT_DIRECTORY for a person to look at; the test
  // does not read them back.
  Kelo::Facet::Test::writePicturePng(directory + "/menu-bar.png", 627, uint32_t(strip()), before.data());
  Kelo::Facet::Test::writePicturePng(directory + "/menu-bar-keyboard.png", 627, uint32_t(strip()), after.data());

  // File turns to the highlight; View, not selected, only gains the line under its "V".
  const Rect file = frame().strip().titleRect(0), view = frame().strip().titleRect(2);
  // A pixel two in from the File title's corner changes, which shows the highlight.
  EXPECT_NE(after[size_t(file.top + 2) * 627 + size_t(file.left + 2)],
            before[size_t(file.top + 2) * 627 + size_t(file.left + 2)]);
  std::vector<int32_t> changedRows;
  int changed = 0;
  // All changed pixels of View lie in one row, and more than three of them change: the underline
  // under its access key rather than a highlight.
  for (int32_t y = view.top; y < view.bottom; ++y)
    for (int32_t x = view.left; x < view.right; ++x)
      if (after[size_t(y) * 627 + size_t(x)] != before[size_t(y) * 627 + size_t(x)]) {
        ++changed;
        if (changedRows.empty() || changedRows.back() != y)
          changedRows.push_back(y);
      }
  EXPECT_GT(changed, 3);
  EXPECT_EQ(changedRows.size(), 1u) << "one underline row";
  press(kKeyF10);
  // A second F10 leaves the bar, and the strip goes back pixel for pixel.
  EXPECT_EQ(stripPixels(), before) << "leaving the bar restores its look";
}

TEST_F(MenuBarTest, ReplacingTheBarLetsThePreviousOneGo)
{
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  const int32_t height = headless(m_window)->frame(true).height();
  std::weak_ptr<HMenuBar> first = m_bar.bar;
  m_bar.bar.reset();
  tBar other;
  // Setting a new bar while one is set replaces it in the same strip: the height stays and the
  // first bar is let go.
  ASSERT_TRUE(m_window.setMenuBar(other.bar));
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(m_window.menuBar(), other.bar);
  EXPECT_EQ(headless(m_window)->frame(true).height(), height) << "the same strip, not a second one";
  EXPECT_EQ(m_window.getSize(GeometryFlag::Client), (Size{627, 335}));
}

TEST_F(MenuBarTest, FullScreenHidesTheStripAndLeavingShowsIt)
{
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  const int32_t height = strip();
  // In full screen the strip height is 0 and its room goes to the client area. Leaving brings back
  // the same strip height and the 335 client height.
  m_window.enterFullScreen();
  EXPECT_EQ(strip(), 0);
  EXPECT_EQ(m_window.getSize(GeometryFlag::Client).height, 335 + height) << "the strip's room goes to the client";
  m_window.leaveFullScreen();
  EXPECT_EQ(strip(), height);
  EXPECT_EQ(m_window.getSize(GeometryFlag::Client).height, 335);
}

TEST_F(MenuBarTest, OnlyTopLevelWindowsTakeABar)
{
  RecordingWindow child;
  WindowCreationParameters parameters;
  parameters.flags = WindowCreationParameters::eSizeGiven | WindowCreationParameters::eParentGiven;
  parameters.rect = {0, 0, 100, 50};
  parameters.parent = &m_window;
  ASSERT_TRUE(child.create(parameters, eChildWindow));
  // Neither a child window nor a window not yet created takes a bar; setMenuBar returns false for
  // both.
  EXPECT_FALSE(child.setMenuBar(m_bar.bar));
  RecordingWindow notCreated;
  EXPECT_FALSE(notCreated.setMenuBar(m_bar.bar));
}

TEST_F(MenuBarTest, ChildWindowsCountFromTheClientAreaBelowTheStrip)
{
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  RecordingWindow child;
  WindowCreationParameters parameters;
  parameters.flags = WindowCreationParameters::eSizeGiven | WindowCreationParameters::ePositionGiven |
                     WindowCreationParameters::eParentGiven;
  parameters.rect = Rect::fromSize(10, 20, 100, 50);
  parameters.parent = &m_window;
  ASSERT_TRUE(child.create(parameters, eChildWindow));
  // A child's position counts in client coordinates below the strip. Position 20 lands at native
  // top 20 plus the strip height, and setting 6 moves it to 6 plus the strip height.
  EXPECT_EQ(headless(child)->frame(true).top, 20 + strip());
  EXPECT_EQ(child.getPosition(GeometryFlag::Client), (Point{10, 20}));
  child.setPosition({5, 6}, GeometryFlag::Client);
  EXPECT_EQ(headless(child)->frame(true).top, 6 + strip());
  EXPECT_EQ(child.getPosition(GeometryFlag::Client), (Point{5, 6}));
}

TEST_F(MenuBarTest, TheApplicationsBarGoesToTheWindowCreatedNext)
{
  // A bar set on the application goes to the window created next, and the client size is kept. The
  // application keeps its own hold on the bar, so removing the bar from the window leaves it alive
  // until the application is detached.
  application().setMenuBar(m_bar.bar);
  RecordingWindow second;
  ASSERT_TRUE(second.createStandalone(updaterParameters("Second")));
  EXPECT_EQ(second.menuBar(), m_bar.bar);
  EXPECT_EQ(second.getSize(GeometryFlag::Client), (Size{627, 335}));
  EXPECT_TRUE(application().accelerators().empty());
  // The application lets its bar go when it is destroyed.
  std::weak_ptr<HMenuBar> held = m_bar.bar;
  m_bar.bar.reset();
  second.setMenuBar(nullptr);
  EXPECT_FALSE(held.expired());
  AppModule::current()->detachApplication();
  EXPECT_TRUE(held.expired());
  // Attaches a fresh application in place of the detached one, as the test started with one
  // attached.
  m_application = new TestApplication;
  ASSERT_TRUE(AppModule::current()->attachApplication(m_application));
}

TEST_F(MenuBarTest, KeysOpenTheMenuPassOverTheGreyedItemAndChoose)
{
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  // F10 selects File; Down opens it on Open; Down passes over the greyed Save to Quit.
  play({keys({kKeyDown, kKeyReturn})});
  press(kKeyF10);
  EXPECT_TRUE(frame().navigation().keyboardMode());
  // Clears the updates, so only those of opening File are compared.
  m_updates.clear();
  press(kKeyDown);
  EXPECT_EQ(m_commands, (std::vector<uint32_t>{3}));
  EXPECT_EQ(m_updates, (std::vector<uint32_t>{E::MenuUpdate, 1, 2, 3})) << "1202 first, then 1201 per item";
  EXPECT_FALSE(m_bar.file->item(1)->enabled);
  EXPECT_FALSE(frame().navigation().keyboardMode());
  EXPECT_EQ(m_window.ofType(E::KeyDown).size(), 0u) << "the bar kept its keys";
}

TEST_F(MenuBarTest, EscapeClosesTheMenuThenLeavesTheBar)
{
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  // Escape in the open menu closes only the menu: View stays selected in keyboard mode. A second
  // Escape leaves the bar, and a third reaches the window as its first KeyDown.
  play({keys({kKeyEscape})});
  press(kKeyF10);
  press(kKeyRight); // View, past the greyed Edit
  press(kKeyReturn);
  EXPECT_TRUE(m_commands.empty());
  EXPECT_TRUE(frame().navigation().keyboardMode());
  EXPECT_EQ(frame().navigation().selected(), 2);
  press(kKeyEscape);
  EXPECT_FALSE(frame().navigation().keyboardMode());
  EXPECT_EQ(frame().navigation().selected(), -1);
  EXPECT_EQ(m_window.ofType(E::KeyDown).size(), 0u);
  press(kKeyEscape);
  EXPECT_EQ(m_window.ofType(E::KeyDown).size(), 1u) << "with the bar left, keys are the window's again";
}

TEST_F(MenuBarTest, AltWithAnAccessKeyOpensItsMenuAndAnItemKeyChooses)
{
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  // Alt held while V is tapped opens View without entering keyboard mode. T in the menu chooses
  // Toolbar, command 4, and typing V gave no text.
  play({keys({kKeyT})});
  DETAIL::HeadlessWindow& native = *headless(m_window);
  native.injectKey(kKeyAlt, true);
  native.injectKey(kKeyV, true);
  native.injectKey(kKeyV, false);
  native.injectKey(kKeyAlt, false);
  EXPECT_EQ(m_commands, (std::vector<uint32_t>{4}));
  EXPECT_TRUE(m_window.ofType(E::Text).empty()) << "the access key typed nothing";
  EXPECT_FALSE(frame().navigation().keyboardMode()) << "Alt released after another key does not select";
}

TEST_F(MenuBarTest, AClickOnATitleAndOnAnItemChooses)
{
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  // A click on the File title opens its menu, and the played click on row 2 chooses Quit, command
  // 3. The menu update comes first.
  play({clickItem(2)});
  click(*headless(m_window), titleCentre(0));
  EXPECT_EQ(m_commands, (std::vector<uint32_t>{3}));
  EXPECT_EQ(m_updates.front(), E::MenuUpdate);
  EXPECT_TRUE(m_window.ofType(E::MouseButton).empty()) << "the strip's clicks are not the client's";
}

TEST_F(MenuBarTest, MovingToAnotherTitleWhileOpenSwitchesMenus)
{
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  const Rect client = headless(m_window)->frame(true);
  const Point view = titleCentre(2);
  const Point edit = titleCentre(1);
  // The pointer passes the greyed Edit (nothing happens) and rests on View, whose menu opens.
  play({[&](DETAIL::HeadlessWindow& menu) {
          const Rect popup = menu.frame(true);
          menu.injectMotion(client.left + edit.x - popup.left, client.top + edit.y - popup.top);
          // Over the greyed Edit the selection stays on File, 0.
          EXPECT_EQ(frame().navigation().selected(), 0);
          menu.injectMotion(client.left + view.x - popup.left, client.top + view.y - popup.top);
        },
        clickItem(0)});
  click(*headless(m_window), titleCentre(0));
  EXPECT_EQ(m_commands, (std::vector<uint32_t>{ZoomWindowCommand}));
}

TEST_F(MenuBarTest, AClickOnTheOpenTitleClosesItsMenu)
{
  ASSERT_TRUE(m_window.setMenuBar(m_bar.bar));
  const Rect client = headless(m_window)->frame(true);
  const Point file = titleCentre(0);
  // A press on the File title, made through the open popup, closes the menu and leaves the bar
  // with nothing selected and no command sent.
  play({[&](DETAIL::HeadlessWindow& menu) {
    const Rect popup = menu.frame(true);
    menu.injectButton(client.left + file.x - popup.left, client.top + file.y - popup.top, 1, true, 5000);
  }});
  click(*headless(m_window), file);
  EXPECT_TRUE(m_commands.empty());
  EXPECT_EQ(frame().navigation().selected(), -1);
}

} // namespace
