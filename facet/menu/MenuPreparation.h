#pragma once
// What a window does before one of its menus opens: MenuUpdate (data -1) first; when nothing
// handles it, MenuItemUpdate for every plain item, so that handlers enable or grey each one.
// Both bubble to the application.

#include <cstdint>

namespace Kelo::Facet {

class HMenu;
class WindowBase;

// MenuItemUpdate (1201): the item's command id and the menu that holds it.
struct tMenuItemUpdateData {
  uint32_t command;
  HMenu* menu;
};

// The command the zoom item sends; left to the window when no handler answers for it.
constexpr uint32_t ZoomWindowCommand = 30301;

namespace DETAIL {
void prepareMenu(WindowBase& window, HMenu& menu);
}

} // namespace Kelo::Facet
