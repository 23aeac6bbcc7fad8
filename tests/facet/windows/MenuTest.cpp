// Menus without a display: their items, enabling by command id through the sub-menus, and what a
// window sends before one of its menus opens.
#include "WindowTestSupport.h"

#include "facet/menu/HMenu.h"
#include "facet/menu/MenuPreparation.h"

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {

namespace E = EventType;

// File: Open (1), --, Recent > [Last (2), Older > [Oldest (3), Last again (2)]], Quit (4);
// View > [Zoom (30301)].
struct tMenus {
  std::shared_ptr<HMenu> older = std::make_shared<HMenu>();
  std::shared_ptr<HMenu> recent = std::make_shared<HMenu>();
  std::shared_ptr<HMenu> view = std::make_shared<HMenu>();
  HMenu file;
  tMenus()
  {
    older->appendItem(3, "Oldest");
    older->appendItem(2, "Last again");
    recent->appendItem(2, "Last");
    recent->appendSubMenu("Older", older);
    view->appendItem(ZoomWindowCommand, "&Zoom Window");
    file.appendItem(1, "&Open");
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
    tMenus menus;
    EXPECT_EQ(menus.file.enableItem(c.id, false), c.found) << c.id;
    if (!c.found)
      continue;
    EXPECT_FALSE(c.changed(menus)->enabled) << c.id;
    EXPECT_TRUE(menus.older->item(1)->enabled) << "the second holder of 2 stays";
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
      return item->command != 1; // Open is left to the application
    }
    return false;
  };
  application().bubbled.clear();
  DETAIL::prepareMenu(window, menus.file);
  EXPECT_EQ(asked, (std::vector<uint32_t>{1, 4}));
  EXPECT_FALSE(menus.file.item(3)->enabled);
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
  DETAIL::prepareMenu(window, *menus.view);
  EXPECT_TRUE(menus.view->item(0)->enabled);
  window.minimise();
  DETAIL::prepareMenu(window, *menus.view);
  EXPECT_FALSE(menus.view->item(0)->enabled);
}

} // namespace
