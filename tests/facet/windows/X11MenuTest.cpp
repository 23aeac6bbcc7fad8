// Menus on a real X server (run under Xvfb by the x11 label): an opened menu and a window's menu
// bar, driven by xdotool keys and clicks from another thread while this one handles events.
// Skipped on other platforms.
#include "WindowTestSupport.h"
#include "X11TestSupport.h"

#include "facet/Platform.h"
#include "facet/menu/HMenu.h"
#include "facet/menu/MenuPopup.h"
#include "facet/menu/MenuPreparation.h"
#include "facet/window/MenuBarFrame.h"
#include "facet/window/WindowImpl.h"

#include <atomic>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace Kelo::Facet;
using namespace WindowTests;
using namespace std::chrono_literals;

namespace {

// The number of viewable menu windows.
int viewableMenus()
{
  int count = 0;
  if (FILE* pipe = ::popen("xdotool search --onlyvisible --name '^Menu$' 2>/dev/null", "r")) {
    char line[64];
    while (std::fgets(line, sizeof line, pipe))
      ++count;
    ::pclose(pipe);
  }
  return count;
}

void waitForMenus(int menus)
{
  for (int attempt = 0; attempt < 200 && viewableMenus() != menus; ++attempt)
    std::this_thread::sleep_for(25ms);
}

void typeWhenMenusShow(int menus, const char* keys)
{
  waitForMenus(menus);
  xdotool(std::string("key ") + keys);
}

class X11MenuTest : public X11WindowTest {};

TEST_F(X11MenuTest, ItemGreyedByItsUpdateIsPassedOverAndTheSubMenuChosenWithKeys)
{
  RecordingWindow owner;
  createShown(owner);
  auto recent = std::make_shared<HMenu>();
  recent->appendItem(3, "Last");
  HMenu file;
  file.appendItem(1, "&Open");
  file.appendItem(2, "&Save");
  file.appendSubMenu("&Recent", recent);
  owner.handler = [](uint32_t type, void* data) {
    if (type != EventType::MenuItemUpdate)
      return false;
    auto* item = static_cast<tMenuItemUpdateData*>(data);
    return item->command == 2 && item->menu->enableItem(2, false);
  };
  std::thread user([] {
    typeWhenMenusShow(1, "Down Right");
    typeWhenMenusShow(2, "Return");
  });
  const uint32_t chosen = showPopupMenu(owner, file, {300, 300});
  user.join();
  EXPECT_EQ(chosen, 3u);
  EXPECT_FALSE(file.item(1)->enabled);
}

// A bar: &File [&Open (1), &Save (2, greyed by its update), &Quit (3)], &Edit (greyed),
// &View [&Toolbar (4)].
class X11MenuBarTest : public X11WindowTest {
protected:
  void SetUp() override
  {
    X11WindowTest::SetUp();
    if (IsSkipped())
      return;
    auto file = std::make_shared<HMenu>(), edit = std::make_shared<HMenu>(), view = std::make_shared<HMenu>();
    file->appendItem(1, "&Open");
    file->appendItem(2, "&Save");
    file->appendItem(3, "&Quit");
    edit->appendItem(5, "&Undo");
    view->appendItem(4, "&Toolbar");
    m_bar->appendSubMenu("&File", file);
    m_bar->appendSubMenu("&Edit", edit);
    m_bar->appendSubMenu("&View", view);
    m_bar->enableItemAt(1, false);
    m_window.handler = [this](uint32_t type, void* data) {
      if (type == EventType::MenuUpdate)
        m_updates.push_back(type);
      if (type == EventType::MenuItemUpdate) {
        auto* item = static_cast<tMenuItemUpdateData*>(data);
        m_updates.push_back(item->command);
        return item->command == 2 && item->menu->enableItem(2, false);
      }
      if (type == EventType::Command)
        m_commands.push_back(static_cast<tCommandData*>(data)->command);
      return false;
    };
    ASSERT_TRUE(m_window.createStandalone(updaterParameters()));
    ASSERT_TRUE(m_window.setMenuBar(m_bar));
    m_window.setVisible(true);
    ASSERT_TRUE(pumpUntil([this] { return !m_window.ofType(EventType::WindowPaint).empty(); }));
    m_window.focus();
    pumpUntil([] { return false; }, 200ms);
  }
  DETAIL::MenuBarFrame& frame() { return *m_window.impl()->menuBarFrame(); }
  // The screen point of a title's centre, and of an item's in the menu that hangs below it.
  Point titleOnScreen(int title)
  {
    const Point client = m_window.clientPointToScreen({0, 0});
    const Rect r = frame().strip().titleRect(title);
    return {client.x + (r.left + r.right) / 2, client.y - frame().stripHeight() + (r.top + r.bottom) / 2};
  }
  Point itemOnScreen(int title, int position)
  {
    using Popup = DETAIL::MenuPopup;
    const Point client = m_window.clientPointToScreen({0, 0});
    return {client.x + frame().strip().titleRect(title).left + 40,
            client.y + Popup::kBorder + position * Popup::kItemHeight + Popup::kItemHeight / 2};
  }
  static std::string at(Point point) { return std::to_string(point.x) + " " + std::to_string(point.y); }
  // The user acts on another thread while this one handles events, menus' included.
  void actAsUser(const std::function<void()>& user)
  {
    std::atomic<bool> done{false};
    std::thread thread([&] {
      user();
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 10000ms));
    thread.join();
    pumpUntil([] { return false; }, 200ms);
  }

  std::shared_ptr<HMenuBar> m_bar = std::make_shared<HMenuBar>();
  RecordingWindow m_window;
  std::vector<uint32_t> m_updates;
  std::vector<uint32_t> m_commands;
};

TEST_F(X11MenuBarTest, TheClientKeepsItsSizeBelowTheStrip)
{
  EXPECT_EQ(m_window.getSize(GeometryFlag::Client), (Size{627, 335}));
  const Rect native = frame().inner()->frame(true);
  EXPECT_EQ(native.height(), 335 + frame().stripHeight());
  EXPECT_EQ(m_window.clientPointToScreen({0, 0}).y, native.top + frame().stripHeight());
}

TEST_F(X11MenuBarTest, FullScreenHidesTheStripAndLeavingBringsItBack)
{
  const int32_t strip = frame().stripHeight();
  m_window.enterFullScreen();
  EXPECT_EQ(frame().stripHeight(), 0);
  // Without a window manager the window covers the 1280 x 1024 screen by itself.
  EXPECT_TRUE(pumpUntil([this] { return m_window.getSize(GeometryFlag::Client) == Size{1280, 1024}; }));
  m_window.leaveFullScreen();
  EXPECT_EQ(frame().stripHeight(), strip);
  EXPECT_TRUE(pumpUntil([this] { return m_window.getSize(GeometryFlag::Client) == Size{627, 335}; }));
  EXPECT_EQ(frame().inner()->frame(true).height(), 335 + strip);
}

TEST_F(X11MenuBarTest, KeysOpenTheBarsMenuPassOverTheGreyedItemAndChoose)
{
  // F10 selects File and Down opens it on Open; Down passes over the greyed Save to Quit.
  actAsUser([] {
    xdotool("key F10 Down");
    typeWhenMenusShow(1, "Down Return");
    waitForMenus(0);
  });
  EXPECT_EQ(m_commands, (std::vector<uint32_t>{3}));
  ASSERT_FALSE(m_updates.empty());
  EXPECT_EQ(m_updates.front(), EventType::MenuUpdate) << "1202 before 1201";
  EXPECT_FALSE(m_bar->item(0)->subMenu->item(1)->enabled);
  EXPECT_TRUE(m_window.ofType(EventType::KeyDown).empty()) << "the bar and its menu kept the keys";
}

TEST_F(X11MenuBarTest, AClickOnATitleAndThenOnAnItemChooses)
{
  const Point file = titleOnScreen(0), quit = itemOnScreen(0, 2);
  const Point client = m_window.clientPointToScreen({0, 0});
  const std::string shot = std::string(SCREENSHOT_DIRECTORY) + "/x11-menu-bar.png";
  actAsUser([&] {
    xdotool("mousemove " + at(file) + " click 1");
    waitForMenus(1);
    xdotool("mousemove " + at(quit));
    std::this_thread::sleep_for(200ms);
    // What the user sees: the bar with File open and Quit under the pointer.
    const std::string area =
        "400x140+" + std::to_string(client.x) + "+" + std::to_string(client.y - frame().stripHeight());
    std::system(("import -window root -crop " + area + " " + shot + " >/dev/null 2>&1").c_str());
    xdotool("click 1");
    waitForMenus(0);
  });
  EXPECT_EQ(m_commands, (std::vector<uint32_t>{3}));
  EXPECT_TRUE(m_window.ofType(EventType::MouseButton).empty()) << "the strip's clicks are not the client's";
}

TEST_F(X11MenuBarTest, EscapeClosesTheMenuThenLeavesTheBar)
{
  actAsUser([] {
    // The pointer away from the window: the keys reach it only through the focus.
    xdotool("mousemove 1270 1010");
    xdotool("key F10 Down");
    waitForMenus(1);
    xdotool("key Escape");
    waitForMenus(0);
    // The bar still holds the keyboard: this Escape leaves it rather than reaching the window.
    xdotool("key Escape");
  });
  EXPECT_TRUE(m_commands.empty());
  EXPECT_EQ(viewableMenus(), 0);
  EXPECT_FALSE(frame().navigation().keyboardMode());
  EXPECT_TRUE(m_window.ofType(EventType::KeyDown).empty());
}

} // namespace
