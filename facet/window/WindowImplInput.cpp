// Keyboard and mouse translation of the platform object: key codes from the key tables, text,
// modifier changes, buttons with double clicks, moves split into hover and drag, the wheel,
// leaving, and relative motion.
#include "facet/Platform.h"
#include "facet/input/KeySymbols.h"
#include "facet/input/KeyTables.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"
#include "facet/window/WindowImpl.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace Kelo::Facet::DETAIL {

namespace {
bool isAltKey(uint32_t symbol)
{
  return symbol == KeySymbol::AltLeft || symbol == KeySymbol::AltRight;
}
} // namespace

// Input is dropped while a platform dialog is open or while another window is modal. The modal
// window itself still receives input.
bool WindowImpl::inputBlocked() const
{
  return platformDialogOpen() || (modalWindow() != nullptr && modalWindow() != this);
}

void WindowImpl::checkModifiers(uint32_t modifiers)
{
  // ModifiersChanged goes out only when the mask differs from the last one sent, so a run of
  // strokes with the same modifiers gives a single event.
  if (modifiers == m_lastModifiers)
    return;
  m_lastModifiers = modifiers;
  tModifiersData data{modifiers, 0};
  sendEvent(EventType::ModifiersChanged, &data, true);
}

void WindowImpl::windowKey(const tKeyStroke& stroke)
{
  if (inputBlocked())
    return;
  BusyScope busy(this);
  // A stroke the facade consumes gets no translation and no key or modifier event.
  if (m_facade && m_facade->preTranslateMessage(stroke))
    return;
  // Alt alone belongs to the system, as do its releases: only the modifier state changes.
  if (isAltKey(stroke.keySymbol)) {
    checkModifiers(stroke.modifiers);
    return;
  }
  KeyTables& tables = KeyTables::instance();
  // The modifier change is sent before KeyDown on a press and after KeyUp on a release, so key
  // handlers see the modifier state that held around the key.
  if (stroke.pressed) {
    checkModifiers(stroke.modifiers);
    const tTranslatedKey key =
        tables.translate(stroke.keyCode, stroke.keySymbol, stroke.scanCode, stroke.modifiers & Modifier::Mask, false);
    m_lastKeyCode = key.keyCode;
    // The third field is true only for the first press of a held key and false for its
    // auto-repeats.
    tKeyDownData data{key.keyCode, key.physicalKey, !stroke.repeat};
    sendEvent(EventType::KeyDown, &data, true);
  } else {
    const tTranslatedKey key =
        tables.translate(stroke.keyCode, stroke.keySymbol, stroke.scanCode, stroke.modifiers & Modifier::Mask, true);
    tKeyUpData data{key.keyCode, key.physicalKey};
    sendEvent(EventType::KeyUp, &data, true);
    checkModifiers(stroke.modifiers);
  }
}

void WindowImpl::windowText(std::string_view utf8)
{
  // Text whose first byte is a control byte (0 to 31) or 0x7F is dropped. UTF-8 lead bytes of
  // other characters are above these, so they pass.
  if (inputBlocked() || utf8.empty() || static_cast<unsigned char>(utf8[0]) <= 31 || utf8[0] == 0x7F)
    return;
  // The copy gives the event a NUL-terminated string, which a string_view need not be. The pointer
  // is valid only during sendEvent.
  const std::string text(utf8);
  tTextData data{text.c_str()};
  sendEvent(EventType::Text, &data, true);
}

void WindowImpl::windowDeadKey(std::string_view utf8)
{
  if (inputBlocked() || utf8.empty())
    return;
  const std::string text(utf8);
  tTextData data{text.c_str()};
  sendEvent(EventType::DeadKey, &data, true);
}

void WindowImpl::windowPointerMoved(int32_t x, int32_t y, uint32_t modifiers)
{
  if (inputBlocked())
    return;
  BusyScope busy(this);
  // m_lastPosition is kept in logical units without the warp offsets; windowRawMotion reports it.
  m_lastPosition = {toLogical(x), toLogical(y)};
  // The event adds the accumulated warp, so a hidden-cursor drag keeps counting past the screen
  // edge.
  tMousePositionData data{m_lastPosition.x + m_warpX, m_lastPosition.y + m_warpY, modifiers & Modifier::Mask};

  // A drag with the cursor hidden continues without end: at the edge of the desktop the cursor
  // jumps back to the centre of the first screen and the jump is added to the accumulators.
  Application* application = currentApplication();
  if (m_captured && m_cursor == eCursorNone && m_native && application && !application->screens().empty()) {
    const Rect desktop = application->screensUnion();
    const Rect client = m_native->frame(true);
    const int32_t sx = client.left + x;
    const int32_t sy = client.top + y;
    // Near an edge means within one pixel of any side of the union of all screens. Example: sx =
    // 1919 on a desktop 0..1920 wide with the primary centre at cx = 960 adds 959 to m_warpX and
    // warps the pointer back to 960.
    if (sx - desktop.left <= 1 || sy - desktop.top <= 1 || sx - desktop.left >= desktop.width() - 1 ||
        sy - desktop.top >= desktop.height() - 1) {
      const Rect& primary = application->screens().front().monitor;
      const int32_t cx = primary.left + primary.width() / 2;
      const int32_t cy = primary.top + primary.height() / 2;
      m_warpX += sx - cx;
      m_warpY += sy - cy;
      m_native->warpPointer(cx, cy);
    }
  }

  // The first move after a leave sends MouseEnter with the same position before the move itself.
  if (!m_mouseInside) {
    m_mouseInside = true;
    tMousePositionData enter = data;
    sendEvent(EventType::MouseEnter, &enter, false);
  }
  // After a press and until its release, m_captured turns moves into MouseDrag.
  sendEvent(m_captured ? EventType::MouseDrag : EventType::MouseMove, &data, false);
}

void WindowImpl::windowButton(const tPointerButton& button)
{
  if (inputBlocked())
    return;
  BusyScope busy(this);
  const Point position{toLogical(button.x), toLogical(button.y)};
  // The action is 2 for a release, 1 for a single press and 3 for a double press.
  int32_t action = 2;
  if (button.pressed) {
    // Each press starts a new capture with the warp accumulators at zero.
    m_warpX = 0;
    m_warpY = 0;
    m_captured = true;
    if (button.button == 2 && m_raiseOnRightClick && m_native)
      m_native->raise();
    // X reports no double clicks: a second press of the same button soon enough and close
    // enough is one; the press after it starts afresh.
    const bool isDouble = m_pressPending && m_pressButton == button.button &&
                          button.time - m_pressTime <= kDoubleClickMilliseconds &&
                          std::abs(button.x - m_pressPosition.x) <= kDoubleClickDistance &&
                          std::abs(button.y - m_pressPosition.y) <= kDoubleClickDistance;
    // Because a double clears m_pressPending, three quick presses at one place give 1, 3, 1. The
    // distance test uses device coordinates, not logical ones.
    action = isDouble ? 3 : 1;
    m_pressPending = !isDouble;
    m_pressButton = button.button;
    m_pressTime = button.time;
    m_pressPosition = {button.x, button.y};
  } else if (m_captured) {
    m_captured = false;
    m_warpX = 0;
    m_warpY = 0;
  }
  tMouseButtonData data{position.x, position.y, button.modifiers & Modifier::Mask, button.button, action};
  sendEvent(EventType::MouseButton, &data, false);
}

void WindowImpl::windowWheel(int32_t x, int32_t y, int32_t delta, bool horizontal, uint32_t modifiers)
{
  if (inputBlocked())
    return;
  // Shift held turns a vertical wheel into a horizontal one, marking it with 0 just as a
  // horizontal wheel is.
  const int32_t vertical = horizontal || (modifiers & Modifier::Shift) != 0 ? 0 : 1;
  tMouseWheelData data{toLogical(x), toLogical(y), modifiers & Modifier::Mask, delta, vertical};
  sendEvent(EventType::MouseWheel, &data, false);
}

void WindowImpl::windowPointerLeft(uint32_t modifiers)
{
  // This method does not check inputBlocked, so m_mouseInside resets even while input is blocked
  // and the next unblocked move sends MouseEnter.
  m_mouseInside = false;
  tMousePositionData data{0, 0, modifiers & Modifier::Mask};
  sendEvent(EventType::MouseLeave, &data, false);
}

void WindowImpl::windowRawMotion(double dx, double dy, uint32_t modifiers)
{
  if (inputBlocked())
    return;
  IPlatform* platform = DETAIL::platform();
  // Without a platform the speed is 10, which gives factor = 10^1.747 × 0.019 ≈ 55.85 × 0.019 ≈
  // 1.06.
  const int speed = platform ? platform->pointerSpeed() : 10;
  const double factor = std::pow(double(speed), 1.747) * 0.019;
  tRawMouseData data{m_lastPosition.x, m_lastPosition.y, modifiers & Modifier::Mask, dx * factor, dy * factor};
  sendEvent(EventType::RawMouseMotion, &data, false);
}

} // namespace Kelo::Facet::DETAIL
