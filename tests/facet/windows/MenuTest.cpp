// Menus without a display: their items, enabling by command id through the sub-menus, and what a
// window sends before one of its menus opens.
#include "WindowTestSupport.h"

#include "facet/Platform.h"
#include "facet/menu/HMenu.h"
#include "facet/menu/MenuPopup.h"
#include "facet/menu/MenuPreparation.h"

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {

namespace E = EventType;

// File: Open (1), --, Recent > [Last (2), Older > [Oldest (3), Last again (2)]], Quit (4);
// View > [Zoom (30301)].
struct tMenus {
  // Each sub-menu is kept in a shared pointer of its own, so the tests can still reach its items
  // after it has been appended to a parent menu.
  std::shared_ptr<HMenu> older = std::make_shared<HMenu>();
  std::shared_ptr<HMenu> recent = std::make_shared<HMenu>();
  std::shared_ptr<HMenu> view = std::make_shared<HMenu>();
  HMenu file;
  tMenus()
  {
    // Id 2 sits in two menus, Recent and Older, so the tests can check which of the two items
    // enableItem changes.
    older->appendItem(3, "Oldest");
    older->appendItem(2, "Last again");
    recent->appendItem(2, "Last");
    recent->appendSubMenu("Older", older);
    view->appendItem(ZoomWindowCommand, "&Zoom Window");
    file.appendItem(1, "&Open");
    // The separator takes position 1, so Recent lands at 2, Quit at 3 and View at 4.
    file.appendSeparator();
    file.appendSubMenu("Recent", recent);
    file.appendItem(4, "&Quit");
    file.appendSubMenu("View", view);
  }
};

TEST(HMenu, PositionsAnswerIdsSeparatorsAndSubMenus)
{
  tMenus menus;
  struct tCase {
    int position;
    uint32_t id;
    bool separator, subMenu;
  };
  // Separators and sub-menu entries answer id 0. Position 5 is one past the last of the five items
  // and answers like a plain item with id 0.
  const tCase cases[] = {
      {0, 1, false, false}, {1, 0, true, false}, {2, 0, false, true},
      {3, 4, false, false}, {4, 0, false, true}, {5, 0, false, false},
  };
  EXPECT_EQ(menus.file.itemCount(), 5);
  for (const tCase& c : cases) {
    EXPECT_EQ(menus.file.itemId(c.position), c.id) << c.position;
    EXPECT_EQ(menus.file.isSeparator(c.position), c.separator) << c.position;
    EXPECT_EQ(menus.file.isSubMenu(c.position), c.subMenu) << c.position;
  }
}

TEST(HMenu, EnableItemSearchesTheSubMenusDepthFirst)
{
  struct tCase {
    uint32_t id;
    bool found;
    // Picks the item expected to change out of the menus that case built, so one function serves
    // every case.
    const HMenu::tItem* (*changed)(const tMenus&);
  };
  const tCase cases[] = {
      {1, true, [](const tMenus& m) { return m.file.item(0); }},
      {2, true, [](const tMenus& m) { return m.recent->item(0); }}, // the first holder, not "Last again"
      {3, true, [](const tMenus& m) { return m.older->item(0); }},
      {ZoomWindowCommand, true, [](const tMenus& m) { return m.view->item(0); }},
      {99, false, nullptr},
  };
  for (const tCase& c : cases) {
    // Fresh menus for each case, so an item disabled in an earlier case cannot leak into a later
    // one.
    tMenus menus;
    // The return value tells whether any item holds the id; 99 is in no menu.
    EXPECT_EQ(menus.file.enableItem(c.id, false), c.found) << c.id;
    if (!c.found)
      continue;
    EXPECT_FALSE(c.changed(menus)->enabled) << c.id;
    // The search stops at its first match. For id 2 it walks Open, the separator, then into Recent
    // and finds Last before Older is ever entered.
    EXPECT_TRUE(menus.older->item(1)->enabled) << "the second holder of 2 stays";
    // Re-enabling finds the same first holder again, which the next line confirms.
    EXPECT_TRUE(menus.file.enableItem(c.id, true));
    EXPECT_TRUE(c.changed(menus)->enabled) << c.id;
  }
}

class MenuTest : public WindowTest {};

TEST_F(MenuTest, OpeningAsksForTheWholeMenuThenForEachPlainItem)
{
  RecordingWindow window;
  createShown(window);
  tMenus menus;
  bool handleWhole = false;
  std::vector<uint32_t> asked;
  // MenuUpdate carries -1 for the whole menu. Answering it ends the preparation; otherwise each
  // plain item gets a MenuItemUpdate.
  window.handler = [&](uint32_t type, void* data) {
    if (type == E::MenuUpdate) {
      EXPECT_EQ(*static_cast<int32_t*>(data), -1);
      return handleWhole;
    }
    if (type == E::MenuItemUpdate) {
      auto* item = static_cast<tMenuItemUpdateData*>(data);
      asked.push_back(item->command);
      EXPECT_EQ(item->menu, &menus.file);
      if (item->command == 4)
        item->menu->enableItem(4, false);
      // Returning false for Open leaves that item unanswered.
      return item->command != 1; // Open is left to the application
    }
    return false;
  };
  // Cleared so only the events of this preparation are counted.
  application().bubbled.clear();
  DETAIL::prepareMenu(window, menus.file);
  // Only the plain items of the File menu itself are asked about. The separator and the sub-menu
  // entries are passed over, and so are the items inside the sub-menus, such as Zoom.
  EXPECT_EQ(asked, (std::vector<uint32_t>{1, 4}));
  EXPECT_FALSE(menus.file.item(3)->enabled);
  // Only the unanswered events reach the application: the whole-menu update and Open's item
  // update. Quit's update was answered, so it does not appear.
  EXPECT_EQ(application().bubbled, (std::vector<uint32_t>{E::MenuUpdate, E::MenuItemUpdate}));

  handleWhole = true;
  asked.clear();
  DETAIL::prepareMenu(window, menus.file);
  EXPECT_TRUE(asked.empty());
}

TEST_F(MenuTest, UnansweredZoomItemFollowsTheWindowState)
{
  RecordingWindow window;
  createShown(window);
  tMenus menus;
  // Nothing answers the update here, so the item's enabling comes from the window: enabled while
  // shown, greyed once minimised.
  DETAIL::prepareMenu(window, *menus.view);
  EXPECT_TRUE(menus.view->item(0)->enabled);
  window.minimise();
  DETAIL::prepareMenu(window, *menus.view);
  EXPECT_FALSE(menus.view->item(0)->enabled);
}

// Key codes passed to injectKey by the popup steps.
constexpr uint32_t kEscape = 9, kReturn = 36, kRight = 114, kDown = 116;

// File: Open (1), --, Save (2, greyed by its update), Recent > [Last (3)], Quit (4).
class PopupMenuTest : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    m_recent->appendItem(3, "Last");
    m_file.appendItem(1, "&Open");
    m_file.appendSeparator();
    m_file.appendItem(2, "&Save");
    m_file.appendSubMenu("&Recent", m_recent);
    m_file.appendItem(4, "&Quit");
    createShown(m_owner);
    // The owner greys Save on its item update. It answers only when enableItem actually found item
    // 2; every other update is left unanswered.
    m_owner.handler = [](uint32_t type, void* data) {
      if (type == E::MenuItemUpdate) {
        auto* item = static_cast<tMenuItemUpdateData*>(data);
        return item->command == 2 && item->menu->enableItem(2, false);
      }
      return false;
    };
    // Drops the events recorded while the owner was being created and shown.
    m_owner.clear();
  }
  void TearDown() override
  {
    // Removes the idle handler so the steps of one test never run in the next.
    DETAIL::HeadlessPlatform::current()->setIdleHandler({});
    WindowTest::TearDown();
  }
  // Each time an open menu waits for the user, the next step acts on the newest menu window.
  void play(std::vector<std::function<void(DETAIL::HeadlessWindow&)>> steps)
  {
    // The steps are copied into the handler, and next counts how many have run. If the menu waits
    // again after the last step, the test fails and the newest window gets a close request so the
    // menu can end.
    DETAIL::HeadlessPlatform::current()->setIdleHandler([steps, next = size_t(0)]() mutable {
      // The newest window is the sub-menu's when one is open, so later steps act on it.
      DETAIL::HeadlessWindow& menu = *DETAIL::HeadlessPlatform::current()->windows().back();
      if (next < steps.size())
        steps[next++](menu);
      else {
        ADD_FAILURE() << "the menu is still open after the last step";
        menu.injectCloseRequest();
      }
    });
  }
  static std::function<void(DETAIL::HeadlessWindow&)> keys(const std::vector<uint32_t>& codes)
  {
    // Each code is pressed and released before the next one, all within one step.
    return [codes](DETAIL::HeadlessWindow& window) {
      for (const uint32_t code : codes) {
        window.injectKey(code, true);
        window.injectKey(code, false);
      }
    };
  }

  std::shared_ptr<HMenu> m_recent = std::make_shared<HMenu>();
  HMenu m_file;
  RecordingWindow m_owner;
};

TEST_F(PopupMenuTest, KeyboardPassesOverTheGreyedItemAndChoosesInTheSubMenu)
{
  bool commandSeen = false;
  // Wraps the handler from SetUp, so Save is still greyed while the Command event is watched for.
  m_owner.handler = [previous = m_owner.handler, &commandSeen](uint32_t type, void* data) {
    if (type == E::Command)
      commandSeen = static_cast<tCommandData*>(data)->command == 3;
    return previous(type, data);
  };
  // Down from Open passes the separator and the greyed Save to Recent; Right opens it.
  play({keys({kDown, kRight}), keys({kReturn})});
  // The chosen command is both returned and sent to the owner as a Command event.
  EXPECT_EQ(showPopupMenu(m_owner, m_file, {100, 100}), 3u);
  EXPECT_FALSE(m_file.item(2)->enabled);
  EXPECT_TRUE(commandSeen);
}

TEST_F(PopupMenuTest, EscapeOrAClickOutsideClosesWithoutACommand)
{
  struct tCase {
    const char* name;
    std::function<void(DETAIL::HeadlessWindow&)> step;
  };
  // The third case only opens the sub-menu. Two more waits follow, each answered by Escape: the
  // first closes the sub-menu, the second closes File.
  const tCase cases[] = {
      {"escape", keys({kEscape})},
      {"click outside", [](DETAIL::HeadlessWindow& window) { window.injectButton(-10, -10, 1, true, 100); }},
      {"escape in the sub-menu, then in the menu", keys({kDown, kRight})},
  };
  for (const tCase& c : cases) {
    bool commandSeen = false;
    m_owner.handler = [&commandSeen](uint32_t type, void*) {
      commandSeen = commandSeen || type == E::Command;
      return false;
    };
    // A prefix test on the name: rfind at position 0 matches only at the start.
    if (std::string(c.name).rfind("escape in", 0) == 0)
      play({c.step, keys({kEscape}), keys({kEscape})});
    else
      play({c.step});
    // 0 means no command was chosen.
    EXPECT_EQ(showPopupMenu(m_owner, m_file, {100, 100}), 0u) << c.name;
    EXPECT_FALSE(commandSeen) << c.name;
  }
}

TEST(MenuPopupNavigation, NextSelectablePassesSeparatorsAndGreyedItemsAndWraps)
{
  HMenu menu;
  menu.appendItem(1, "a");
  menu.appendSeparator();
  menu.appendItem(2, "b");
  menu.appendItem(3, "c");
  menu.enableItem(2, false);
  struct tCase {
    int from, step, expected;
  };
  // Positions: a 0, separator 1, greyed b 2, c 3. From -1 forward reaches a (0). From 0 forward
  // passes the separator and b to reach 3. From 3 forward wraps to 0, and the backward cases
  // mirror these.
  const tCase cases[] = {{-1, 1, 0}, {0, 1, 3}, {3, 1, 0}, {0, -1, 3}, {3, -1, 0}};
  for (const tCase& c : cases)
    EXPECT_EQ(DETAIL::MenuPopup::nextSelectable(menu, c.from, c.step), c.expected) << c.from << " " << c.step;
  HMenu empty;
  empty.appendSeparator();
  // A menu with nothing selectable answers -1.
  EXPECT_EQ(DETAIL::MenuPopup::nextSelectable(empty, -1, 1), -1);
}

} // namespace
