// An opened menu on a real X server (run under Xvfb by the x11 label): the keys come from
// xdotool to the menu windows, which take the focus. Skipped on other platforms.
#include "WindowTestSupport.h"

#include "facet/Platform.h"
#include "facet/menu/HMenu.h"
#include "facet/menu/MenuPopup.h"
#include "facet/menu/MenuPreparation.h"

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

void typeWhenMenusShow(int menus, const char* keys)
{
  for (int attempt = 0; attempt < 200 && viewableMenus() < menus; ++attempt)
    std::this_thread::sleep_for(25ms);
  std::system((std::string("xdotool key ") + keys + " >/dev/null 2>&1").c_str());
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

} // namespace
