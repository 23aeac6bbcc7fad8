#pragma once
// The XDND target side of a window created with the drop option: XdndAware on the window, and
// XdndEnter, XdndPosition, XdndLeave and XdndDrop turned into the window's drag reports, answered
// with XdndStatus and XdndFinished. The drag's data is read from XdndSelection on request.

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

namespace Kelo::Facet::DETAIL {

class IWindowEvents;
class X11Platform;
class X11DragData;

class X11DropTarget {
public:
  X11DropTarget(X11Platform& platform, Window window, IWindowEvents& events);
  ~X11DropTarget();

  // Handles an XDND message to the window; false for any other client message. May let the
  // window (and this object) be destroyed by what it reports, as its last action.
  bool handle(const XClientMessageEvent& message);

private:
  void enter(const XClientMessageEvent& message);
  void position(const XClientMessageEvent& message);
  void leave();
  void drop(const XClientMessageEvent& message);
  uint32_t modifiers() const;

  X11Platform& m_platform;
  Display* m_display;
  Window m_window;
  IWindowEvents& m_events;
  Window m_source = None;
  std::unique_ptr<X11DragData> m_data;
  uint32_t m_actionList = 0; // effects of the source's XdndActionList
  uint32_t m_allowed = 0;
  int32_t m_x = 0, m_y = 0;
  bool m_overReported = false;
};

} // namespace Kelo::Facet::DETAIL
