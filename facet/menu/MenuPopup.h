#pragma once
// An opened menu: a frameless window drawn with Facet's own pictures and fonts, one row per
// item, greyed items and separators passed over. Up and Down move the highlight, Enter (or
// Space) chooses, Right or Enter opens a sub-menu, Left and Escape close, an item's access key
// chooses it (or moves to the next item with that key when several share it); a click on an
// item chooses it and a click outside closes the menu.
//
// A menu opened from a menu bar also hands the bar what belongs to it: Left and Right (when the
// highlighted item opens no sub-menu) ask for the neighbouring title's menu, the pointer over
// another title asks for that title's menu, and Escape in the bar's own menu leaves its title
// selected.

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

// What an opened menu asks of the menu bar it belongs to.
class IMenuBarLink {
public:
  virtual ~IMenuBarLink() = default;
  // The bar's title under the screen point (physical pixels), or -1.
  virtual int titleAtScreen(Point screen) const = 0;
};

class MenuPopup : public WindowBase {
public:
  static constexpr int32_t kItemHeight = 22;
  static constexpr int32_t kSeparatorHeight = 9;
  static constexpr int32_t kTextIndent = 22;
  static constexpr int32_t kBorder = 1;

  // How a menu of a menu bar asks the bar to go on after it closed without a command.
  enum eBarRequest { eBarNone, eBarEscape, eBarPrevious, eBarNext, eBarTitle };

  MenuPopup(WindowBase& owner, HMenu& menu);
  ~MenuPopup() override;

  // Makes this the menu of the bar's title `title`; `barMenu` for the title's own menu, false
  // for its sub-menus. Opened from the keyboard, the first item starts highlighted.
  void attachToBar(IMenuBarLink* bar, int title, bool barMenu, bool byKeyboard);
  eBarRequest barRequest() const { return m_barRequest; }
  // The title asked for with eBarTitle.
  int requestedTitle() const { return m_requestedTitle; }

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
  void place(Point screen);
  void activate(int position);
  void close(uint32_t command);
  void askBar(eBarRequest request, int title = -1);
  // Another title of the bar under the client point, or -1.
  int otherTitleAt(int32_t x, int32_t y) const;
  void chooseByMnemonic(int32_t keyValue);
  void paint(DeviceContext* context);

  WindowBase& m_owner;
  HMenu& m_menu;
  std::shared_ptr<Font> m_font;
  Size m_client;
  int m_highlighted = -1;
  bool m_closed = false;
  uint32_t m_command = 0;
  Picture m_canvas;
  IMenuBarLink* m_bar = nullptr;
  int m_barTitle = -1;
  bool m_barMenu = false;
  bool m_highlightFirst = true;
  eBarRequest m_barRequest = eBarNone;
  int m_requestedTitle = -1;
};

} // namespace DETAIL
} // namespace Kelo::Facet
