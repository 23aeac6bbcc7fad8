/*
 * Holds a menu as a flat vector of items and answers questions about positions; a position outside
 * the range gives null, 0 or false rather than failing. Lookups by command id search this menu's
 * own items first and only then go down into sub-menus.
 */
#include "facet/menu/HMenu.h"

namespace Kelo::Facet {

void HMenu::appendItem(uint32_t id, std::string_view text)
{
  // Items start enabled; the initializer order is id, text, enabled, separator, subMenu.
  m_items.push_back({id, std::string(text), true, false, nullptr});
}

void HMenu::appendSeparator()
{
  m_items.push_back({0, {}, true, true, nullptr});
}

void HMenu::appendSubMenu(std::string_view text, std::shared_ptr<HMenu> subMenu)
{
  m_items.push_back({0, std::string(text), true, false, std::move(subMenu)});
}

const HMenu::tItem* HMenu::item(int position) const
{
  // Rejects negative positions as well, so callers may pass -1 for "none".
  return position >= 0 && position < itemCount() ? &m_items[size_t(position)] : nullptr;
}

uint32_t HMenu::itemId(int position) const
{
  const tItem* found = item(position);
  return found && !found->separator && !found->subMenu ? found->id : 0;
}

bool HMenu::isSeparator(int position) const
{
  const tItem* found = item(position);
  return found && found->separator;
}

bool HMenu::isSubMenu(int position) const
{
  const tItem* found = item(position);
  return found && found->subMenu != nullptr;
}

HMenu::tItem* HMenu::findItemToChange(uint32_t id)
{
  // Two passes: a match at this level wins over one nested deeper, even when the nested one comes
  // from an earlier sub-menu.
  for (tItem& entry : m_items)
    if (!entry.separator && !entry.subMenu && entry.id == id)
      return &entry;
  for (tItem& entry : m_items)
    if (entry.subMenu)
      if (tItem* found = entry.subMenu->findItemToChange(id))
        return found;
  return nullptr;
}

bool HMenu::enableItemAt(int position, bool enable)
{
  if (position < 0 || position >= itemCount())
    return false;
  m_items[size_t(position)].enabled = enable;
  return true;
}

bool HMenu::enableItem(uint32_t id, bool enable)
{
  tItem* found = findItemToChange(id);
  if (!found)
    return false;
  found->enabled = enable;
  return true;
}

} // namespace Kelo::Facet
