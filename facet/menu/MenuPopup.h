#pragma once
// An opened menu: a frameless window drawn with Facet's own pictures and fonts, one row per
// item, greyed items and separators passed over. Up and Down move the highlight, Enter (or
// Space) chooses, Right or Enter opens a sub-menu, Left and Escape close; a click on an item
// chooses it and a click outside closes the menu.

#include "facet/picture/Picture.h"
#include "facet/window/WindowBase.h"

#include <memory>

namespace Kelo::Facet {

class Font;
class HMenu;
class DeviceContext;

// Opens the menu at the screen point (logical) for the owner, after the owner's MenuUpdate and
// MenuItemUpdate; runs events until it closes. The chosen command, which also goes to the owner
// as Command (bubbling), or 0 when nothing was chosen.
uint32_t showPopupMenu(WindowBase& owner, HMenu& menu, Point screen);

namespace DETAIL {

class MenuPopup : public WindowBase {
public:
  static constexpr int32_t kItemHeight = 22;
  static constexpr int32_t kSeparatorHeight = 9;
  static constexpr int32_t kTextIndent = 22;
  static constexpr int32_t kBorder = 1;

  MenuPopup(WindowBase& owner, HMenu& menu);
  ~MenuPopup() override;

  // Shows the menu with its top-left corner at the screen point and runs events until it
  // closes: the chosen command, or 0.
  uint32_t run(Point screen);
  bool onEvent(uint32_t type, void* data, void* source) override;

  // The selectable item after `from` in the direction (+1, -1), wrapping; -1 when none is.
  static int nextSelectable(const HMenu& menu, int from, int step);
  // The row of the client point, -1 outside the rows.
  int itemAt(int32_t x, int32_t y) const;
  Rect itemRect(int position) const;

private:
  void activate(int position);
  void close(uint32_t command);
  void paint(DeviceContext* context);

  WindowBase& m_owner;
  HMenu& m_menu;
  std::shared_ptr<Font> m_font;
  Size m_client;
  int m_highlighted = -1;
  bool m_closed = false;
  uint32_t m_command = 0;
  Picture m_canvas;
};

} // namespace DETAIL
} // namespace Kelo::Facet
