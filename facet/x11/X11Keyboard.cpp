/*
 * Turns X key events into the program's key strokes and text. open queries XKB, turns on
 * detectable auto-repeat, asks for keyboard, map and group events, and opens an input method.
 * isLayoutChange then keeps Xlib's cached mapping and the Num Lock mask current as those events
 * arrive. For each key event, stroke resolves the symbol with only Num Lock applied, uses m_down
 * to flag repeats and adds the key's own modifier to the reported state. text goes through the
 * input context when there is one.
 */
#include "facet/x11/X11Keyboard.h"

#include "facet/input/KeySymbols.h"
#include "facet/input/KeyTables.h"
#include "orbis/Utf.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace Kelo::Facet::DETAIL {

X11Keyboard::~X11Keyboard()
{
  if (m_inputMethod)
    XCloseIM(m_inputMethod);
}

bool X11Keyboard::open(Display* display)
{
  m_display = display;
  int opcode = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(display, &opcode, &m_xkbEventBase, &errorBase, &major, &minor)) {
    // A negative base marks XKB as absent; isLayoutChange, levelZero and symbolWithNumLock test it
    // and fall back to core lookups.
    m_xkbEventBase = -1;
    return false;
  }
  // Held keys then repeat as presses alone, without the release X would send between them.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display, True, &supported);
  XkbSelectEvents(display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                  XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
  XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
  // The bit that Num Lock sits on depends on the modifier map, so it is looked up here and again
  // after each map change.
  m_numLockMask = XkbKeysymToModifiers(display, XK_Num_Lock);

  // An empty modifier string lets the XMODIFIERS environment variable choose the input method. A
  // null XOpenIM result leaves the program without one, and the destructor closes only a non-null
  // one.
  XSetLocaleModifiers("");
  m_inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
  return true;
}

bool X11Keyboard::isLayoutChange(const XEvent& event)
{
  if (m_xkbEventBase < 0 || event.type != m_xkbEventBase)
    return false;
  const auto& any = reinterpret_cast<const XkbAnyEvent&>(event);
  if (any.xkb_type == XkbNewKeyboardNotify || any.xkb_type == XkbMapNotify) {
    // Xlib's cached key map is refreshed before Num Lock's mask is read again, so both follow the
    // new map.
    XkbRefreshKeyboardMapping(const_cast<XkbMapNotifyEvent*>(reinterpret_cast<const XkbMapNotifyEvent*>(&event)));
    m_numLockMask = XkbKeysymToModifiers(m_display, XK_Num_Lock);
    return true;
  }
  if (any.xkb_type == XkbStateNotify)
    return (reinterpret_cast<const XkbStateNotifyEvent&>(event).changed & XkbGroupStateMask) != 0;
  return false;
}

std::array<uint32_t, 256> X11Keyboard::levelZero() const
{
  std::array<uint32_t, 256> layout{};
  if (!m_display)
    return layout;
  XkbStateRec state{};
  int group = 0;
  if (m_xkbEventBase >= 0 && XkbGetState(m_display, XkbUseCoreKbd, &state) == Success)
    group = state.group;
  // X never uses key codes below 8, so those entries stay 0.
  for (unsigned int code = 8; code < 256; ++code) {
    KeySym symbol = NoSymbol;
    unsigned int consumed = 0;
    if (m_xkbEventBase >= 0)
      XkbLookupKeySym(m_display, KeyCode(code), XkbBuildCoreState(0, group), &consumed, &symbol);
    else
      symbol = XkbKeycodeToKeysym(m_display, KeyCode(code), 0, 0);
    layout[code] = symbol == NoSymbol ? 0 : uint32_t(symbol);
  }
  return layout;
}

uint32_t X11Keyboard::symbolWithNumLock(unsigned int keyCode, unsigned int state) const
{
  KeySym symbol = NoSymbol;
  unsigned int consumed = 0;
  // Only Num Lock is kept from the event's state, together with its group. Shift or Ctrl held
  // still yields the unmodified symbol, while keypad keys follow Num Lock.
  const unsigned int modifiers = XkbBuildCoreState(state & m_numLockMask, XkbGroupForCoreState(state));
  if (m_xkbEventBase < 0 || !XkbLookupKeySym(m_display, KeyCode(keyCode), modifiers, &consumed, &symbol))
    symbol = XkbKeycodeToKeysym(m_display, KeyCode(keyCode), 0, 0);
  return symbol == NoSymbol ? 0 : uint32_t(symbol);
}

uint32_t X11Keyboard::modifiersOf(unsigned int state)
{
  return modifierState((state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0,
                       (state & LockMask) != 0, (state & Mod4Mask) != 0);
}

tKeyStroke X11Keyboard::stroke(const XKeyEvent& event)
{
  tKeyStroke result;
  const bool pressed = event.type == KeyPress;
  result.keyCode = event.keycode;
  result.keySymbol = symbolWithNumLock(event.keycode, event.state);
  result.scanCode = scanCodeForKeyCode(event.keycode);
  result.pressed = pressed;
  // m_down is indexed by the low byte, which covers the whole 8..255 key code range.
  const size_t index = event.keycode & 0xFF;
  // Detectable auto-repeat drops the releases between repeats, so a press of a key still marked
  // down is a repeat.
  result.repeat = pressed && m_down[index];
  m_down[index] = pressed;

  // The state X reports is the one before this key: let the key itself take effect, as a
  // reader of the keyboard state after the key would see it.
  unsigned int state = event.state;
  const auto apply = [&](unsigned int mask) { state = pressed ? (state | mask) : (state & ~mask); };
  switch (result.keySymbol) {
  case XK_Shift_L:
  case XK_Shift_R: apply(ShiftMask); break;
  case XK_Control_L:
  case XK_Control_R: apply(ControlMask); break;
  case XK_Alt_L:
  case XK_Alt_R:
  case XK_Meta_L:
  case XK_Meta_R: apply(Mod1Mask); break;
  case XK_Super_L:
  case XK_Super_R: apply(Mod4Mask); break;
  case XK_Caps_Lock:
    // Caps Lock toggles only on a first press; its release and its repeats leave the lock state as
    // it was.
    if (pressed && !result.repeat)
      state ^= LockMask;
    break;
  default: break;
  }
  result.modifiers = modifiersOf(state);
  return result;
}

std::string X11Keyboard::text(XKeyEvent& event, XIC context) const
{
  char buffer[64];
  KeySym symbol = NoSymbol;
  if (context) {
    Status status = 0;
    // Any status other than chars or both gives no text. That includes nothing typed, a symbol
    // only, and a buffer overflow.
    const int length = Xutf8LookupString(context, &event, buffer, sizeof buffer - 1, &symbol, &status);
    if (status == XLookupChars || status == XLookupBoth)
      return std::string(buffer, size_t(length > 0 ? length : 0));
    return {};
  }
  XLookupString(&event, buffer, sizeof buffer - 1, &symbol, nullptr);
  // Without an input context the symbol alone decides, mapped to one code point; keys without a
  // character give an empty string.
  const uint32_t character = KeySymbol::toCodePoint(uint32_t(symbol));
  return character != 0 ? Orbis::utf8(character) : std::string();
}

} // namespace Kelo::Facet::DETAIL
