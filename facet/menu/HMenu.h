#pragma once
// A menu: items with command ids and texts, separators and sub-menus, each item enabled or not.
// X has no menus of its own; a window draws its menu bar and the opened menus itself.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Facet {

class HMenu {
public:
  struct tItem {
    uint32_t id = 0;
    std::string text; // UTF-8; "&" marks the access key
    bool enabled = true;
    bool separator = false;
    std::shared_ptr<HMenu> subMenu;
  };

  virtual ~HMenu() = default;

  void appendItem(uint32_t id, std::string_view text);
  void appendSeparator();
  void appendSubMenu(std::string_view text, std::shared_ptr<HMenu> subMenu);

  int itemCount() const { return int(m_items.size()); }
  // The command id at the position; 0 for a separator, a sub-menu or a position outside.
  uint32_t itemId(int position) const;
  bool isSeparator(int position) const;
  bool isSubMenu(int position) const;
  const tItem* item(int position) const;

  // Enables or greys the item with the command id: in this menu when it is there, otherwise in
  // the first sub-menu (depth first) that holds it. False when no menu holds it.
  bool enableItem(uint32_t id, bool enable);
  // Enables or greys the item at the position, such as a sub-menu's title, which has no command
  // id. False for a position outside the menu.
  bool enableItemAt(int position, bool enable);

private:
  tItem* findItemToChange(uint32_t id);
  std::vector<tItem> m_items;
};

// A menu used as a window's menu bar; its items are the bar's titles.
class HMenuBar : public HMenu {};

} // namespace Kelo::Facet
