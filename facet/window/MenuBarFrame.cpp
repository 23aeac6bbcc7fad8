/*
 * Sits between a WindowImpl and its native inner frame, reserving a menu-bar strip at the top of
 * the native client area. Calls from the window (frame, move, resize, present) are shifted down by
 * the strip height. Native events are shifted up and filtered before they reach the window.
 * Pointer and key events over the strip drive MenuBarNavigation and the hot title. runMenus runs
 * MenuPopup loops title by title and ends in endMenus, which may send a Command event. m_alive is
 * set false on destruction so a menu loop can notice that the frame is gone.
 */
#include "facet/window/MenuBarFrame.h"

#include "facet/input/KeySymbols.h"
#include "facet/input/KeyTables.h"
#include "facet/loop/EventTypes.h"
#include "facet/menu/HMenu.h"
#include "facet/menu/MenuText.h"
#include "facet/window/WindowImpl.h"

#include <cmath>

namespace Kelo::Facet::DETAIL {

MenuBarFrame::MenuBarFrame(WindowImpl& window) : m_window(window) {}

MenuBarFrame::~MenuBarFrame()
{
  *m_alive = false;
}

void MenuBarFrame::setMenuBar(std::shared_ptr<HMenuBar> bar)
{
  m_bar = std::move(bar);
  // The client height is kept, so adding or removing a bar grows or shrinks the native window.
  relayout(true);
}

void MenuBarFrame::relayout(bool keepClient)
{
  // Nothing is laid out before an inner frame exists.
  if (!m_inner)
    return;
  const Rect inner = m_inner->frame(true);
  // A window manager may apply an earlier resize of ours later: count from what was asked for.
  const int32_t innerHeight = m_pendingHeight > 0 ? m_pendingHeight : inner.height();
  // Uses the old strip height, so the client keeps its height across a strip change. Inner 500
  // with strip 20 gives client 480; a new strip of 24 asks for 504.
  const int32_t clientHeight = innerHeight - m_stripHeight;
  m_strip.layout(m_bar.get(), m_window.coordinateScale());
  std::vector<MenuBarNavigation::tTitle> titles;
  for (int i = 0; m_bar && i < m_bar->itemCount(); ++i) {
    const HMenu::tItem* item = m_bar->item(i);
    titles.push_back({menuMnemonic(item->text).character, titleCanOpen(i)});
  }
  m_navigation.setTitles(std::move(titles));
  // The hot title is reset because the titles may have changed.
  m_hot = -1;
  // Full screen shows no strip.
  const int32_t height = m_fullScreen ? 0 : m_strip.height();
  // An unchanged height only needs a repaint.
  if (height == m_stripHeight) {
    paintStrip();
    return;
  }
  m_stripHeight = height;
  // The limits now include the new strip height before any resize is asked for.
  applySizeLimits();
  if (keepClient) {
    m_pendingHeight = clientHeight + height;
    m_inner->resize(inner.width(), clientHeight + height, true);
  } else {
    // The native window keeps its size (full screen): the client area grows or shrinks instead.
    m_window.windowResized(inner.width(), innerHeight - height,
                           m_inner->isMaximised() ? eWindowStateMaximised : eWindowStateNormal);
  }
  // The invalid area covers the larger of the old and new heights.
  m_inner->invalidate({0, 0, inner.width(), std::max(innerHeight, clientHeight + height)});
  paintStrip();
}

void MenuBarFrame::applySizeLimits()
{
  // A limit of 0 stays 0; any other limit gets the strip height added.
  const auto withStrip = [this](int32_t height) { return height > 0 ? height + m_stripHeight : 0; };
  m_inner->setSizeLimits(m_minWidth, withStrip(m_minHeight), m_maxWidth, withStrip(m_maxHeight));
}

bool MenuBarFrame::titleCanOpen(int title) const
{
  const HMenu::tItem* item = m_bar ? m_bar->item(title) : nullptr;
  // Without a bar or an item, and for separators and disabled items, a title cannot open.
  return item && !item->separator && item->enabled;
}

void MenuBarFrame::paintStrip()
{
  if (!m_inner || m_stripHeight == 0)
    return;
  const int32_t width = m_inner->frame(true).width();
  MenuBarStrip::tLook look;
  look.selected = m_navigation.selected();
  look.hot = m_hot;
  look.underline = m_navigation.keyboardMode();
  const Picture& picture = m_strip.draw(width, look);
  if (picture.hasPixels())
    m_inner->present(picture, {0, 0, width, m_stripHeight}, 0, 0);
}

int MenuBarFrame::titleAtScreen(Point screen) const
{
  if (!m_inner || m_stripHeight == 0)
    return -1;
  const Rect inner = m_inner->frame(true);
  // Converts screen coordinates to the native client area, where the strip starts at 0.
  const int title = m_strip.titleAt(screen.x - inner.left, screen.y - inner.top);
  return titleCanOpen(title) ? title : -1;
}

bool MenuBarFrame::inputBlocked() const
{
  // Only a modal run of another window blocks the bar; the window's own modal run does not.
  return modalWindow() != nullptr && modalWindow() != &m_window;
}

void MenuBarFrame::act(const MenuBarNavigation::tStep& step)
{
  if (step.action == MenuBarNavigation::eRedraw)
    paintStrip();
  else if (step.action == MenuBarNavigation::eOpen)
    runMenus(step.title, true);
}

void MenuBarFrame::runMenus(int title, bool byKeyboard)
{
  WindowBase* facade = m_window.facade();
  if (!facade || !m_bar)
    return;
  // The popup runs its own loop, during which the frame or its bar may go. These copies keep the
  // flag and the bar readable.
  const std::shared_ptr<bool> alive = m_alive;
  const std::shared_ptr<HMenuBar> bar = m_bar;
  WindowImpl::BusyScope busy(&m_window);
  m_menuOpen = true;
  m_hot = -1;
  uint32_t command = 0;
  auto end = MenuBarNavigation::eMenuCancelled;
  // Runs until a title of -1 or one that cannot open is asked for.
  for (int current = title; current >= 0 && titleCanOpen(current);) {
    m_navigation.opened(current);
    paintStrip();
    const HMenu::tItem* item = bar->item(current);
    if (!item->subMenu) {
      // A command straight on the bar.
      command = item->id;
      end = MenuBarNavigation::eMenuChosen;
      break;
    }
    const Point corner = menuCorner(current);
    MenuPopup popup(*facade, *item->subMenu);
    popup.attachToBar(this, current, true, byKeyboard);
    // run gives the chosen command, or 0 when nothing was chosen.
    command = popup.run(corner);
    // No member is touched once the frame is gone.
    if (!*alive)
      return; // the window went while its menu was open
    if (command != 0) {
      end = MenuBarNavigation::eMenuChosen;
      break;
    }
    if (m_bar != bar)
      break; // replaced while open
    // Updates byKeyboard and end through their references.
    current = titleAskedFor(popup, byKeyboard, end);
  }
  endMenus(end, command);
}

Point MenuBarFrame::menuCorner(int title) const
{
  const Rect client = m_inner->frame(true);
  const Rect titleRect = m_strip.titleRect(title);
  const float scale = m_window.coordinateScale();
  // Native coordinates are divided by the coordinate scale and rounded. Title left 50 at scale
  // 1.25 gives 40.
  return {int32_t(std::lround(float(client.left + titleRect.left) / scale)),
          int32_t(std::lround(float(client.top + m_stripHeight) / scale))};
}

int MenuBarFrame::titleAskedFor(const MenuPopup& popup, bool& byKeyboard, MenuBarNavigation::eMenuEnd& end) const
{
  switch (popup.barRequest()) {
  case MenuPopup::eBarTitle: byKeyboard = false; return popup.requestedTitle();
  case MenuPopup::eBarPrevious:
  case MenuPopup::eBarNext:
    byKeyboard = true;
    // Previous and next count from the selected title.
    return m_navigation.next(m_navigation.selected(), popup.barRequest() == MenuPopup::eBarNext ? 1 : -1);
  // Escape marks the end as escaped and stops the loop with -1.
  case MenuPopup::eBarEscape: end = MenuBarNavigation::eMenuEscaped; return -1;
  default: return -1;
  }
}

void MenuBarFrame::endMenus(MenuBarNavigation::eMenuEnd end, uint32_t command)
{
  // Cleared first, so that windowFocused again treats a loss of focus as leaving keyboard mode.
  m_menuOpen = false;
  m_navigation.menuEnded(end);
  paintStrip();
  // The menu had the keyboard; the window takes it back, as it would have kept it all along
  // with menus that never take the focus.
  m_inner->focus();
  if (command != 0) {
    tCommandData data{command};
    // The command is sent only after the strip and the focus are restored.
    m_window.sendEvent(EventType::Command, &data, true);
  }
}

void MenuBarFrame::setFullScreen(bool fullScreen)
{
  // The inner frame is always told, but the strip is relaid only on a change, keeping the native
  // size.
  m_inner->setFullScreen(fullScreen);
  if (fullScreen == m_fullScreen)
    return;
  m_fullScreen = fullScreen;
  relayout(false);
}

Rect MenuBarFrame::frame(bool client) const
{
  Rect r = m_inner->frame(client);
  if (client)
    r.top += m_stripHeight;
  return r;
}

Rect MenuBarFrame::frameExtents() const
{
  Rect extents = m_inner->frameExtents();
  extents.top += m_stripHeight;
  return extents;
}

void MenuBarFrame::move(int32_t x, int32_t y, bool client)
{
  // A client y is moved up by the strip height, so the client area lands at y.
  m_inner->move(x, client ? y - m_stripHeight : y, client);
}

void MenuBarFrame::resize(int32_t width, int32_t height, bool client)
{
  m_inner->resize(width, client ? height + m_stripHeight : height, client);
}

void MenuBarFrame::setSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight)
{
  m_minWidth = minWidth;
  m_minHeight = minHeight;
  m_maxWidth = maxWidth;
  m_maxHeight = maxHeight;
  applySizeLimits();
}

void MenuBarFrame::present(const Picture& picture, const Rect& source, int32_t x, int32_t y)
{
  // Nothing the client draws reaches the strip.
  Rect from = source;
  // Rows above the client top are cut from the source. y = −5 drops 5 source rows and draws at 0.
  if (y < 0) {
    from.top -= y;
    y = 0;
  }
  if (from.top >= from.bottom)
    return;
  m_inner->present(picture, from, x, y + m_stripHeight);
}

void MenuBarFrame::windowExposed(const Rect& area, bool last)
{
  if (!active()) {
    m_window.windowExposed(area, last);
    return;
  }
  // An exposed area that reaches into the strip repaints it.
  if (!area.isEmpty() && area.top < m_stripHeight)
    paintStrip();
  // The client part is shifted up and clamped at 0; an empty area is still forwarded so the window
  // gets the last flag.
  Rect client = area.translated(0, -m_stripHeight);
  client.top = std::max(client.top, 0);
  if (client.bottom <= client.top)
    client = {};
  m_window.windowExposed(client, last);
}

void MenuBarFrame::windowResized(int32_t width, int32_t height, eWindowState state)
{
  // The asked-for height has arrived, and the window is told the height without the strip.
  m_pendingHeight = 0;
  m_window.windowResized(width, height - m_stripHeight, state);
}

void MenuBarFrame::windowRaised()
{
  m_window.windowRaised();
}

void MenuBarFrame::windowActivated(bool active)
{
  m_window.windowActivated(active);
}

void MenuBarFrame::windowFocused(bool focused)
{
  // An open menu takes the focus; only losing it otherwise ends the bar's hold on the keyboard.
  if (!focused && !m_menuOpen && m_navigation.keyboardMode())
    act(m_navigation.leave());
  m_window.windowFocused(focused);
}

void MenuBarFrame::windowCloseRequested()
{
  m_window.windowCloseRequested();
}

void MenuBarFrame::windowKey(const tKeyStroke& stroke)
{
  if (!active() || inputBlocked()) {
    m_window.windowKey(stroke);
    return;
  }
  const bool alt = stroke.keySymbol == KeySymbol::AltLeft || stroke.keySymbol == KeySymbol::AltRight;
  if (stroke.pressed) {
    // Each press clears the text suppression of the previous one.
    m_textTaken = false;
    if (alt) {
      // Only a first press arms Alt alone; repeats keep its state.
      if (!stroke.repeat)
        m_altAlone = true;
      m_window.windowKey(stroke);
      return;
    }
    // Any other key cancels Alt alone.
    m_altAlone = false;
    const uint32_t keyCode =
        KeyTables::instance()
            .translate(stroke.keyCode, stroke.keySymbol, stroke.scanCode, stroke.modifiers & Modifier::Mask, false)
            .keyCode;
    if (!m_navigation.takesKey(keyCode)) {
      m_window.windowKey(stroke);
      return;
    }
    // The key code is remembered so its release is swallowed, and m_textTaken drops the text it
    // produces.
    m_takenKeys.insert(stroke.keyCode);
    m_textTaken = true;
    act(m_navigation.key(keyCode));
    return;
  }
  if (alt && m_altAlone) {
    m_altAlone = false;
    // A release of Alt with no other key in between goes to the navigation, and the release is
    // still forwarded.
    act(m_navigation.altAlone());
    m_window.windowKey(stroke);
    return;
  }
  if (m_takenKeys.erase(stroke.keyCode) != 0)
    return;
  m_window.windowKey(stroke);
}

void MenuBarFrame::windowText(std::string_view utf8)
{
  // Text from a key the bar took is dropped.
  if (m_textTaken && active())
    return;
  m_window.windowText(utf8);
}

void MenuBarFrame::windowDeadKey(std::string_view utf8)
{
  if (m_textTaken && active())
    return;
  m_window.windowDeadKey(utf8);
}

void MenuBarFrame::windowButton(const tPointerButton& button)
{
  if (!active() || inputBlocked()) {
    tPointerButton shifted = button;
    // The shift by the strip height applies even when the bar is inactive or blocked.
    shifted.y -= m_stripHeight;
    m_window.windowButton(shifted);
    return;
  }
  m_altAlone = false;
  // Presses that start in the client are counted, so a drag over the strip stays with the client
  // until every button is released.
  const bool overClient = button.y >= m_stripHeight || m_clientButtons > 0;
  if (overClient) {
    if (button.pressed) {
      ++m_clientButtons;
      // A press in the client leaves keyboard mode.
      if (m_navigation.keyboardMode())
        act(m_navigation.leave());
    } else if (m_clientButtons > 0) {
      --m_clientButtons;
    }
    tPointerButton shifted = button;
    shifted.y -= m_stripHeight;
    m_window.windowButton(shifted);
    return;
  }
  if (!button.pressed)
    return; // the release of a press on the strip
  const int title = m_strip.titleAt(button.x, button.y);
  // Only button 1 on a title that can open runs the menus; any other press on the strip leaves the
  // navigation.
  if (button.button == 1 && titleCanOpen(title)) {
    runMenus(title, false);
    return;
  }
  act(m_navigation.leave());
}

void MenuBarFrame::windowPointerMoved(int32_t x, int32_t y, uint32_t modifiers)
{
  if (!active()) {
    m_window.windowPointerMoved(x, y, modifiers);
    return;
  }
  // The strip tracks the hot title only while no client button is held.
  if (y < m_stripHeight && m_clientButtons == 0) {
    const int title = m_strip.titleAt(x, y);
    const int hot = titleCanOpen(title) ? title : -1;
    if (hot != m_hot) {
      m_hot = hot;
      paintStrip();
    }
    // Moving from the client onto the strip tells the window the pointer left.
    if (m_pointerInClient) {
      m_pointerInClient = false;
      m_window.windowPointerLeft(modifiers);
    }
    return;
  }
  if (m_hot >= 0) {
    m_hot = -1;
    paintStrip();
  }
  m_pointerInClient = true;
  m_window.windowPointerMoved(x, y - m_stripHeight, modifiers);
}

void MenuBarFrame::windowWheel(int32_t x, int32_t y, int32_t delta, bool horizontal, uint32_t modifiers)
{
  // Wheel turns over the strip are dropped.
  if (active() && y < m_stripHeight && m_clientButtons == 0)
    return;
  m_window.windowWheel(x, y - m_stripHeight, delta, horizontal, modifiers);
}

void MenuBarFrame::windowPointerLeft(uint32_t modifiers)
{
  if (!active()) {
    m_window.windowPointerLeft(modifiers);
    return;
  }
  if (m_hot >= 0) {
    m_hot = -1;
    paintStrip();
  }
  if (!m_pointerInClient)
    return;
  m_pointerInClient = false;
  m_window.windowPointerLeft(modifiers);
}

void MenuBarFrame::windowRawMotion(double dx, double dy, uint32_t modifiers)
{
  m_window.windowRawMotion(dx, dy, modifiers);
}

void MenuBarFrame::windowCaptureLost()
{
  // Without capture, no client press is still held.
  m_clientButtons = 0;
  m_window.windowCaptureLost();
}

void MenuBarFrame::windowDpiChanged(uint32_t dpi)
{
  // The strip height may change with the DPI, so the strip is relaid out with the client height
  // kept.
  if (m_bar)
    relayout(true);
  m_window.windowDpiChanged(dpi);
}

uint32_t MenuBarFrame::windowDragOver(DragData& data, int32_t x, int32_t y, uint32_t modifiers, uint32_t allowedEffects)
{
  if (active() && y < m_stripHeight) {
    // The strip takes no drops: over it the drag has left the client area.
    if (m_dragInClient) {
      m_dragInClient = false;
      m_window.windowDragLeft();
    }
    return 0;
  }
  m_dragInClient = true;
  return m_window.windowDragOver(data, x, y - m_stripHeight, modifiers, allowedEffects);
}

void MenuBarFrame::windowChildButtonPressed(int button, uint32_t modifiers)
{
  m_window.windowChildButtonPressed(button, modifiers);
}

void MenuBarFrame::windowDragLeft()
{
  // No second drag-left is sent while the drag is already outside the client.
  if (active() && !m_dragInClient)
    return;
  m_dragInClient = false;
  m_window.windowDragLeft();
}

uint32_t MenuBarFrame::windowDropped(DragData& data, int32_t x, int32_t y, uint32_t modifiers, uint32_t allowedEffects)
{
  if (active() && y < m_stripHeight) {
    if (m_dragInClient) {
      m_dragInClient = false;
      m_window.windowDragLeft();
    }
    return 0;
  }
  // A drop ends the drag in the client.
  m_dragInClient = false;
  return m_window.windowDropped(data, x, y - m_stripHeight, modifiers, allowedEffects);
}

} // namespace Kelo::Facet::DETAIL
