/*
 * Shows an HMenu as a frameless modal window that runs its own event loop until an item is chosen
 * or the menu is dismissed. The constructor sizes the window from the item texts. run() creates,
 * places and focuses it, grabs the pointer, and pumps platform events while onEvent() moves the
 * highlight and calls activate() or close(). A sub-menu is a nested MenuPopup run inside
 * activate(). Requests aimed at the menu bar travel outward: each menu records the request and
 * closes with command 0. showPopupMenu() sends the chosen command to the owner.
 */
#include "facet/menu/MenuPopup.h"

#include "facet/Platform.h"
#include "facet/draw/DeviceContext.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"
#include "facet/menu/HMenu.h"
#include "facet/menu/MenuPreparation.h"
#include "facet/menu/MenuText.h"
#include "facet/text/Font.h"
#include "facet/window/MessageBoxDialog.h"
#include "facet/window/WindowImpl.h"

#include <algorithm>
#include <cmath>

namespace Kelo::Facet {

namespace DETAIL {

namespace {
constexpr uint32_t kBackground = 0xFFF2F2F2;
constexpr uint32_t kBorderColour = 0xFF8A8A8A;
constexpr uint32_t kTextColour = 0xFF000000;
constexpr uint32_t kGreyText = 0xFF9A9A9A;
constexpr uint32_t kHighlight = 0xFF0078D7;
constexpr uint32_t kHighlightText = 0xFFFFFFFF;
constexpr int32_t kMinimumWidth = 120;
constexpr int32_t kArrowSpace = 24;

// Separators, greyed items and positions outside the menu (such as -1) can be neither highlighted
// nor activated.
bool selectable(const HMenu& menu, int position)
{
  const HMenu::tItem* item = menu.item(position);
  return item && !item->separator && item->enabled;
}
} // namespace

MenuPopup::MenuPopup(WindowBase& owner, HMenu& menu) : m_owner(owner), m_menu(menu), m_font(dialogFont())
{
  // Width starts at kMinimumWidth and height at the top and bottom borders; each item then adds
  // its row height.
  int32_t width = kMinimumWidth, height = 2 * kBorder;
  for (int i = 0; i < m_menu.itemCount(); ++i) {
    const HMenu::tItem* item = m_menu.item(i);
    height += item->separator ? kSeparatorHeight : kItemHeight;
    // The widest row wins: text indent, text width, and room for the sub-menu arrow.
    width = std::max(width, kTextIndent + m_font->measureLine(shownMenuText(item->text)) + kArrowSpace);
  }
  m_client = {width, height};
}

MenuPopup::~MenuPopup()
{
  destroy();
}

void MenuPopup::attachToBar(IMenuBarLink* bar, int title, bool barMenu, bool byKeyboard)
{
  m_bar = bar;
  m_barTitle = title;
  m_barMenu = barMenu;
  // A menu opened by keyboard starts with its first selectable item highlighted.
  m_highlightFirst = byKeyboard;
}

void MenuPopup::askBar(eBarRequest request, int title)
{
  // Once closed, the first request recorded stands.
  if (m_closed)
    return;
  // The caller reads the request after run() returns, which it does because this menu closes with
  // command 0.
  m_barRequest = request;
  m_requestedTitle = title;
  close(0);
}

int MenuPopup::otherTitleAt(int32_t x, int32_t y) const
{
  if (!m_bar)
    return -1;
  // The bar lives in another window, so the point goes through screen coordinates. The menu's own
  // title yields -1, so hovering over it does not reopen it.
  const int title = m_bar->titleAtScreen(clientPointToScreen({x, y}));
  return title != m_barTitle ? title : -1;
}

void MenuPopup::chooseByMnemonic(int32_t keyValue)
{
  // A single match activates at once. With several, the highlight moves to the next match after
  // the current one and wraps. With matches at 1 and 4, a highlight on 1 moves to 4, and one on 4
  // wraps to 1.
  int first = -1, count = 0, after = -1;
  for (int i = 0; i < m_menu.itemCount(); ++i) {
    const HMenu::tItem* item = m_menu.item(i);
    if (!selectable(m_menu, i) || menuMnemonic(item->text).character != uint32_t(keyValue))
      continue;
    ++count;
    if (first < 0)
      first = i;
    if (after < 0 && i > m_highlighted)
      after = i;
  }
  if (count == 1) {
    // The highlight is set first so that a sub-menu opened by this key shows its row highlighted.
    m_highlighted = first;
    activate(first);
  } else if (count > 1) {
    m_highlighted = after >= 0 ? after : first;
    invalidateAll();
  }
}

int MenuPopup::nextSelectable(const HMenu& menu, int from, int step)
{
  const int count = menu.itemCount();
  for (int i = 1; i <= count; ++i) {
    // Wraps like MenuBarNavigation::next; an empty menu returns -1 without dividing by zero.
    const int position = ((from + step * i) % count + count) % count;
    if (selectable(menu, position))
      return position;
  }
  return -1;
}

Rect MenuPopup::itemRect(int position) const
{
  int32_t top = kBorder;
  // Rows have no stored positions; each call adds up the heights of the rows before this one.
  for (int i = 0; i < position && i < m_menu.itemCount(); ++i)
    top += m_menu.isSeparator(i) ? kSeparatorHeight : kItemHeight;
  const int32_t height = m_menu.isSeparator(position) ? kSeparatorHeight : kItemHeight;
  return Rect::fromSize(kBorder, top, m_client.width - 2 * kBorder, height);
}

int MenuPopup::itemAt(int32_t x, int32_t y) const
{
  for (int i = 0; i < m_menu.itemCount(); ++i) {
    const Rect r = itemRect(i);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
      return i;
  }
  return -1;
}

void MenuPopup::close(uint32_t command)
{
  // The first close wins; a later command cannot replace the one already recorded.
  if (m_closed)
    return;
  m_closed = true;
  m_command = command;
}

void MenuPopup::activate(int position)
{
  if (!selectable(m_menu, position))
    return;
  const HMenu::tItem* item = m_menu.item(position);
  // A plain item ends the menu with its command id.
  if (!item->subMenu) {
    close(item->id);
    return;
  }
  // The sub-menu opens beside its row; choosing in it closes this menu too.
  const Rect row = itemRect(position);
  // The corner is in physical screen pixels and is divided by the scale below, because run() and
  // place() take logical coordinates and multiply again.
  const Point corner = clientPointToScreen({row.right, row.top});
  const float scale = coordinateScale();
  // This menu releases its grab so the child can take the pointer.
  if (impl() && impl()->native())
    impl()->native()->grabPointer(false);
  // The child runs to completion inside this call, and this menu's loop is suspended until it
  // returns.
  MenuPopup child(m_owner, *item->subMenu);
  // The child is not a bar menu, so Left and Escape in it close only the child and return to this
  // menu.
  child.attachToBar(m_bar, m_barTitle, false, true);
  const uint32_t chosen = child.run({int32_t(float(corner.x) / scale), int32_t(float(corner.y) / scale)});
  // A choice made in the child closes this menu with the same command, and so on outward to the
  // top menu.
  if (chosen != 0) {
    close(chosen);
    return;
  }
  // The bar's neighbour or another title was asked for from the sub-menu: this menu goes too.
  if (child.barRequest() == eBarNext || child.barRequest() == eBarTitle) {
    askBar(child.barRequest(), child.requestedTitle());
    return;
  }
  // The child was only dismissed, so this menu takes back the pointer and the keyboard and stays
  // open.
  if (impl() && impl()->native()) {
    impl()->native()->grabPointer(true);
    focus();
  }
}

void MenuPopup::place(Point screen)
{
  // A menu hangs exactly where it was opened, moved only as far as it takes to keep it on the
  // screen it opens on; the reach rule of top-level windows would shift it away from its title.
  if (!impl() || !impl()->native())
    return;
  const float scale = coordinateScale();
  // Logical to physical, rounded. Clamping keeps the whole menu on its monitor. On a monitor 1920
  // pixels wide, a 200-pixel menu at x 1800 moves to 1720. When the menu is wider than the
  // monitor, the max keeps its left edge on screen.
  Point corner{int32_t(std::lround(float(screen.x) * scale)), int32_t(std::lround(float(screen.y) * scale))};
  const int32_t width = int32_t(std::lround(float(m_client.width) * scale));
  const int32_t height = int32_t(std::lround(float(m_client.height) * scale));
  if (Application* application = currentApplication()) {
    if (const Screen on = application->screenAt(corner.x, corner.y); on.valid) {
      corner.x = std::max(on.monitor.left, std::min(corner.x, on.monitor.right - width));
      corner.y = std::max(on.monitor.top, std::min(corner.y, on.monitor.bottom - height));
    }
  }
  impl()->native()->move(corner.x, corner.y, true);
}

uint32_t MenuPopup::run(Point screen)
{
  prepareMenu(m_owner, m_menu);
  WindowCreationParameters parameters;
  parameters.flags = WindowCreationParameters::eSizeGiven | WindowCreationParameters::eClientSize |
                     WindowCreationParameters::ePositionGiven | WindowCreationParameters::eTitleGiven;
  parameters.options = WindowCreationParameters::eFixedSize | WindowCreationParameters::eFrameless;
  // The rectangle is in logical coordinates; place() then moves the window onto its monitor.
  parameters.rect = Rect::fromSize(screen.x, screen.y, m_client.width, m_client.height);
  parameters.setTitle("Menu");
  // If the window cannot be created, nothing is chosen.
  if (!create(parameters, eFramelessWindow))
    return 0;
  place(screen);
  m_highlighted = m_highlightFirst ? nextSelectable(m_menu, -1, 1) : -1;
  // The previous modal window is saved and restored on exit, so nested menus stack and unwind in
  // order.
  WindowImpl* previousModal = modalWindow();
  setModalWindow(impl());
  setVisible(true);
  focus();
  if (impl() && impl()->native())
    impl()->native()->grabPointer(true);
  IPlatform* platform = DETAIL::platform();
  // Every wait is bounded; the loop ends when the menu closes, its window goes or the display
  // does.
  while (!m_closed && impl() && platform && !platform->connectionLost()) {
    platform->processEvents();
    // A handler run by processEvents() may have closed the menu or destroyed its window.
    if (m_closed || !impl())
      break;
    platform->waitForEvents(100);
  }
  if (impl() && impl()->native())
    impl()->native()->grabPointer(false);
  // The previous modal window is restored only if this menu is still the modal one.
  if (modalWindow() == impl())
    setModalWindow(previousModal);
  // The window is gone before the command goes back to the caller.
  destroy();
  return m_command;
}

bool MenuPopup::onEvent(uint32_t type, void* data, void* /*source*/)
{
  switch (type) {
  case EventType::WindowPaint: paint(static_cast<tPaintData*>(data)->context); return true;
  case EventType::WindowCloseRequest:
    // The window is refused its own close; the menu closes itself instead, and run() then tears
    // the window down in order.
    static_cast<tCloseRequestData*>(data)->allow = false;
    close(0);
    return true;
  case EventType::KeyDown: {
    // Modifiers and the Keypad flag are stripped, so Shift+Down moves like Down and access keys
    // match whatever modifiers are held.
    const int32_t key = int32_t(static_cast<tKeyDownData*>(data)->keyCode) & (Key::ValueMask & ~Key::Keypad);
    if (key == Key::Down || key == Key::Up) {
      // With nothing highlighted, Up starts from the last item and Down from the first.
      const int from = m_highlighted >= 0 ? m_highlighted : key == Key::Down ? -1 : 0;
      const int next = nextSelectable(m_menu, from, key == Key::Down ? 1 : -1);
      if (next >= 0)
        m_highlighted = next;
      invalidateAll();
    } else if (key == Key::Enter || key == ' ') {
      activate(m_highlighted);
    } else if (key == Key::Right) {
      // isSubMenu(-1) is false, so with nothing highlighted Right goes to the bar when there is
      // one.
      if (m_menu.isSubMenu(m_highlighted))
        activate(m_highlighted);
      else if (m_bar)
        askBar(eBarNext);
    } else if (key == Key::Left) {
      // In a bar menu, Left moves to the previous title; in a sub-menu it closes only that
      // sub-menu.
      if (m_bar && m_barMenu)
        askBar(eBarPrevious);
      else
        close(0);
    } else if (key == Key::Escape) {
      if (m_bar && m_barMenu)
        askBar(eBarEscape);
      else
        close(0);
    } else {
      // Any other key is tried as an access key; a key that matches nothing does nothing.
      chooseByMnemonic(key);
    }
    return true;
  }
  case EventType::MouseMove:
  case EventType::MouseDrag: {
    const auto* position = static_cast<tMousePositionData*>(data);
    const int hit = itemAt(position->x, position->y);
    // Hovering over a separator or a greyed item keeps the current highlight.
    if (hit >= 0 && selectable(m_menu, hit) && hit != m_highlighted) {
      m_highlighted = hit;
      invalidateAll();
    } else if (hit < 0) {
      // Moving across the bar's titles while a menu is open switches to that title's menu.
      if (const int title = otherTitleAt(position->x, position->y); title >= 0)
        askBar(eBarTitle, title);
    }
    return true;
  }
  case EventType::MouseButton: {
    const auto* button = static_cast<tMouseButtonData*>(data);
    // Coordinates are logical client coordinates and can fall outside the menu.
    const bool inside = button->x >= 0 && button->y >= 0 && button->x < m_client.width && button->y < m_client.height;
    if (!inside) {
      // Only a press outside acts; a release outside is ignored.
      if (button->action != 2) {
        if (const int title = otherTitleAt(button->x, button->y); title >= 0)
          askBar(eBarTitle, title);
        else
          close(0);
      }
    } else if (button->action == 2) {
      // An item is activated on release, so press, drag and release chooses; a release on a
      // separator or outside any row does nothing.
      activate(itemAt(button->x, button->y));
    }
    return true;
  }
  case EventType::KeyUp:
  case EventType::Text:
  case EventType::ModifiersChanged:
  // These are swallowed so that no other window acts on them while the menu is open.
  case EventType::DeadKey: return true; // an open menu keeps the keys
  default: return false;
  }
}

void MenuPopup::paint(DeviceContext* context)
{
  if (!context)
    return;
  // The canvas is reallocated only when its size differs from the client size.
  if (m_canvas.width() != uint32_t(m_client.width) || m_canvas.height() != uint32_t(m_client.height))
    m_canvas.allocate(uint32_t(m_client.width), uint32_t(m_client.height), true);
  if (!m_canvas.hasPixels())
    return;
  // The border colour fills everything; the inner rectangle painted next leaves a frame kBorder
  // wide.
  m_canvas.fill(kBorderColour);
  m_canvas.fillRect(kBorder, kBorder, m_client.width - 2 * kBorder, m_client.height - 2 * kBorder, kBackground);
  for (int i = 0; i < m_menu.itemCount(); ++i) {
    const HMenu::tItem* item = m_menu.item(i);
    const Rect r = itemRect(i);
    if (item->separator) {
      // A separator is a one-pixel line across the middle of its row, inset 4 pixels on each side.
      m_canvas.fillRect(r.left + 4, r.top + r.height() / 2, r.width() - 8, 1, kBorderColour);
      continue;
    }
    uint32_t colour = item->enabled ? kTextColour : kGreyText;
    if (i == m_highlighted) {
      m_canvas.fillRect(r.left, r.top, r.width(), r.height(), kHighlight);
      colour = kHighlightText;
    }
    const Rect text{r.left + kTextIndent, r.top, r.right - kArrowSpace, r.bottom};
    m_font->drawText(m_canvas, text, shownMenuText(item->text), colour, Font::eAlignLeft, 0);
    // Sub-menu rows get a marker glyph in the arrow space at the right.
    if (item->subMenu)
      m_font->drawText(m_canvas, Rect{r.right - kArrowSpace, r.top, r.right, r.bottom}, "\xE2\x96\xB8", colour, 0, 0);
  }
  context->present(m_canvas);
}

} // namespace DETAIL

uint32_t showPopupMenu(WindowBase& owner, HMenu& menu, Point screen)
{
  DETAIL::MenuPopup popup(owner, menu);
  const uint32_t command = popup.run(screen);
  // The menu had the keyboard; the owner takes it back.
  owner.focus();
  // The Command event is sent only when an item was chosen and the owner still has its window.
  if (command != 0 && owner.impl()) {
    tCommandData data{command};
    owner.impl()->sendEvent(EventType::Command, &data, true);
  }
  // The command id is returned as well as sent, and is 0 when nothing was chosen.
  return command;
}

} // namespace Kelo::Facet
