/*
 * Prepares one menu level only: separators and sub-menu entries get no MenuItemUpdate, and nested
 * menus are not walked here.
 */
#include "facet/menu/MenuPreparation.h"

#include "facet/loop/EventTypes.h"
#include "facet/menu/HMenu.h"
#include "facet/window/WindowBase.h"
#include "facet/window/WindowImpl.h"

namespace Kelo::Facet::DETAIL {

void prepareMenu(WindowBase& window, HMenu& menu)
{
  WindowImpl* impl = window.impl();
  if (!impl)
    return;
  WindowImpl::BusyScope busy(impl);
  int32_t whole = -1;
  // A handled MenuUpdate ends preparation, so no item gets its own update.
  if (impl->sendEvent(EventType::MenuUpdate, &whole, true))
    return;
  for (int position = 0; position < menu.itemCount(); ++position) {
    if (menu.isSeparator(position) || menu.isSubMenu(position))
      continue;
    tMenuItemUpdateData data{menu.itemId(position), &menu};
    // Only when no handler answers for the zoom command does the window decide: enabled unless
    // maximised or minimised.
    if (!impl->sendEvent(EventType::MenuItemUpdate, &data, true) && data.command == ZoomWindowCommand)
      menu.enableItem(ZoomWindowCommand, !window.isMaximised() && !window.isMinimised());
  }
}

} // namespace Kelo::Facet::DETAIL
