// How an X11 window turns its X events into IWindowEvents calls.
#include "facet/x11/X11Keyboard.h"
#include "facet/x11/X11Platform.h"
#include "facet/x11/X11Window.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace Kelo::Facet::DETAIL {

int X11Window::facetButtonOf(unsigned int button)
{
  // X numbers the middle button 2 and the right one 3; Facet swaps them, so Button3 gives 2 and
  // Button2 gives 4.
  switch (button) {
  case Button1: return 1;
  case Button2: return 4;
  case Button3: return 2;
  default: return 0;
  }
}

void X11Window::answerPing(const XClientMessageEvent& ping)
{
  // The reply is the ping itself with only its window changed to the root, so the protocol atom
  // and timestamp go back exactly as received.
  XEvent reply{};
  reply.xclient = ping;
  reply.xclient.window = DefaultRootWindow(m_display);
  XSendEvent(m_display, reply.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
  XFlush(m_display);
}

void X11Window::handleButton(const XButtonEvent& event)
{
  const uint32_t modifiers = X11Keyboard::modifiersOf(event.state);
  if (event.button >= 4 && event.button <= 7) {
    // Wheel notches come as presses of buttons 4 to 7; their releases mean nothing.
    if (event.type == ButtonPress) {
      const bool horizontal = event.button >= 6;
      // Buttons 4 and 7 give +120, one notch; buttons 5 and 6 give -120. Buttons 6 and 7 are
      // horizontal, so button 7 is a +120 horizontal notch.
      const int32_t delta = (event.button == 4 || event.button == 7) ? 120 : -120;
      m_events.windowWheel(event.x, event.y, delta, horizontal, modifiers);
    }
    return;
  }
  tPointerButton button;
  button.button = facetButtonOf(event.button);
  // Buttons above 7, such as 8 or 9, map to 0 and are dropped.
  if (button.button == 0)
    return;
  button.x = event.x;
  button.y = event.y;
  button.pressed = event.type == ButtonPress;
  button.time = uint32_t(event.time);
  button.modifiers = modifiers;
  m_events.windowButton(button);
}

void X11Window::handle(XEvent& event)
{
  switch (event.type) {
  case Expose: {
    const Rect r = Rect::fromSize(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
    // The rectangles of one Expose series are merged into their bounding box; an empty m_exposed
    // starts a new box.
    m_exposed = m_exposed.isEmpty() ? r
                                    : Rect{std::min(m_exposed.left, r.left), std::min(m_exposed.top, r.top),
                                           std::max(m_exposed.right, r.right), std::max(m_exposed.bottom, r.bottom)};
    // count is the number of Expose events still to follow in the series, so one windowExposed
    // call comes with the last: two rectangles 10 wide at x 0 and x 20 give one area spanning x 0
    // to 30.
    if (event.xexpose.count == 0) {
      const Rect area = m_exposed;
      // Cleared before the call, so nothing of this object is touched after a handler that may
      // destroy it.
      m_exposed = {};
      m_events.windowExposed(area, true);
    }
    break;
  }
  case ConfigureNotify:
    // Only a change of size is reported; ConfigureNotify events that only move the window are
    // ignored.
    if (event.xconfigure.width != m_width || event.xconfigure.height != m_height) {
      m_width = event.xconfigure.width;
      m_height = event.xconfigure.height;
      m_events.windowResized(m_width, m_height, m_state);
    }
    break;
  case PropertyNotify:
    // Window managers announce minimising and maximising through these properties.
    if (event.xproperty.atom == m_platform.atom("_NET_WM_STATE") ||
        event.xproperty.atom == m_platform.atom("WM_STATE")) {
      // Minimised is checked first, so a window both minimised and maximised reports minimised.
      const eWindowState state = isMinimised()   ? eWindowStateMinimised
                                 : isMaximised() ? eWindowStateMaximised
                                                 : eWindowStateNormal;
      if (state != m_state) {
        m_state = state;
        m_events.windowResized(m_width, m_height, state);
      }
    }
    break;
  case MapNotify:
    m_mapped = true;
    // The first main window on screen ends the desktop's launch feedback.
    if (m_topLevel && m_kind == eNormalWindow)
      m_platform.startup().complete(m_display, m_window);
    // A focus request made while the window was unmapped is carried out now, because X refuses
    // input focus on a window that is not viewable.
    if (m_focusWhenMapped) {
      m_focusWhenMapped = false;
      XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    }
    break;
  case FocusIn:
    // Changes with pointer detail or grab mode are skipped; activation is reported for top-level
    // windows, focus only when the event's window maps back to this object.
    if (event.xfocus.detail != NotifyPointer && event.xfocus.mode != NotifyGrab) {
      if (m_inputContext)
        XSetICFocus(m_inputContext);
      if (m_topLevel)
        m_events.windowActivated(true);
      if (m_platform.windowOf(event.xany.window) == this)
        m_events.windowFocused(true);
    }
    break;
  case FocusOut:
    if (event.xfocus.detail != NotifyPointer && event.xfocus.mode != NotifyGrab) {
      if (m_inputContext)
        XUnsetICFocus(m_inputContext);
      if (m_topLevel)
        m_events.windowActivated(false);
      if (m_platform.windowOf(event.xany.window) == this)
        m_events.windowFocused(false);
    }
    break;
  case ClientMessage:
    // A client message the drop target accepts goes no further.
    if (m_dropTarget && m_dropTarget->handle(event.xclient))
      break;
    if (event.xclient.message_type == m_platform.atom("WM_PROTOCOLS") &&
        Atom(event.xclient.data.l[0]) == m_platform.atom("WM_DELETE_WINDOW"))
      m_events.windowCloseRequested();
    else if (event.xclient.message_type == m_platform.atom("WM_PROTOCOLS") &&
             Atom(event.xclient.data.l[0]) == m_platform.atom("_NET_WM_PING"))
      answerPing(event.xclient);
    break;
  case ButtonPress:
  case ButtonRelease: handleButton(event.xbutton); break;
  case MotionNotify:
    m_events.windowPointerMoved(event.xmotion.x, event.xmotion.y, X11Keyboard::modifiersOf(event.xmotion.state));
    break;
  case EnterNotify:
    // Crossings caused by grabs and ungrabs are not reported as pointer movement.
    if (event.xcrossing.mode == NotifyNormal)
      m_events.windowPointerMoved(event.xcrossing.x, event.xcrossing.y,
                                  X11Keyboard::modifiersOf(event.xcrossing.state));
    break;
  case LeaveNotify:
    // A grab-mode leave while this window holds no grab of its own means another grab took the
    // pointer, reported as lost capture.
    if (event.xcrossing.mode == NotifyNormal)
      m_events.windowPointerLeft(X11Keyboard::modifiersOf(event.xcrossing.state));
    else if (event.xcrossing.mode == NotifyGrab && !m_grabbed)
      m_events.windowCaptureLost();
    break;
  default: break;
  }
}

} // namespace Kelo::Facet::DETAIL
