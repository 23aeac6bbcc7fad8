#pragma once
// The keyboard of the X11 platform: XKB for the layout, its group and Num Lock, detectable
// auto-repeat, and an input method (when the locale offers one) for compose sequences and dead
// keys.

#include "facet/window/NativeWindow.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <array>
#include <string>

namespace Kelo::Facet::DETAIL {

class X11Keyboard {
public:
  ~X11Keyboard();
  // False when the server has no XKB; keys then still work through the core protocol.
  bool open(Display* display);
  // True when an XKB event changed the layout or its group.
  bool isLayoutChange(const XEvent& event);

  // The symbol of every key code in the current group with no modifier held.
  std::array<uint32_t, 256> levelZero() const;
  // Describes a key event; repeats are presses of a key already down.
  tKeyStroke stroke(const XKeyEvent& event);
  // The text a key press types (empty for none), through the input context when there is one.
  std::string text(XKeyEvent& event, XIC context) const;
  XIM inputMethod() const { return m_inputMethod; }
  static uint32_t modifiersOf(unsigned int state);

private:
  uint32_t symbolWithNumLock(unsigned int keyCode, unsigned int state) const;

  Display* m_display = nullptr;
  int m_xkbEventBase = -1;
  unsigned int m_numLockMask = 0;
  XIM m_inputMethod = nullptr;
  std::array<bool, 256> m_down{};
};

} // namespace Kelo::Facet::DETAIL
