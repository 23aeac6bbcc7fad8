#pragma once
// A native window of the X11 platform: creation with the window-manager hints (WM_CLASS,
// _NET_WM_NAME, WM_NORMAL_HINTS, _MOTIF_WM_HINTS, WM_DELETE_WINDOW, _NET_WM_ICON), the EWMH
// state requests, geometry, and the translation of its X events into IWindowEvents calls.

#include "facet/window/NativeWindow.h"
#include "facet/x11/X11DropTarget.h"
#include "facet/x11/X11Present.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace Kelo::Facet::DETAIL {

class X11Platform;

class X11Window : public INativeWindow {
public:
  // Creates the X window; check valid() afterwards.
  X11Window(X11Platform& platform, const tNativeWindowParameters& parameters, IWindowEvents& events);
  ~X11Window() override;
  bool valid() const { return m_window != 0; }
  Window window() const { return m_window; }
  IWindowEvents& events() { return m_events; }
  XIC inputContext() const { return m_inputContext; }

  // Handles one event of this window. May destroy this object (through the events it reports)
  // only as its last action.
  void handle(XEvent& event);

  // INativeWindow
  uintptr_t handle() const override { return m_window; }
  void setTitle(std::string_view utf8) override;
  std::string title() const override { return m_title; }
  void setIcon(const Picture& icon) override;
  void setCursor(eCursor cursor) override;
  void show(bool visible) override;
  bool isVisible() const override { return m_mapped; }
  void raise() override;
  void minimise() override;
  void maximise() override;
  void restore() override;
  bool isMinimised() const override;
  bool isMaximised() const override;
  void setFullScreen(bool fullScreen) override;
  bool isFullScreen() const override;
  void focus() override;
  void setParent(INativeWindow* parent) override;
  Rect frame(bool client) const override;
  Rect frameExtents() const override;
  void move(int32_t x, int32_t y, bool client) override;
  void resize(int32_t width, int32_t height, bool client) override;
  void setSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) override;
  void invalidate(const Rect& area) override;
  void updateNow() override;
  void present(const Picture& picture, const Rect& source, int32_t x, int32_t y) override;
  void presentLayered(const uint32_t* premultiplied, uint32_t width, uint32_t height) override;
  void grabPointer(bool grab) override;
  void warpPointer(int32_t x, int32_t y) override;
  bool setRawMotion(bool on) override;
  uint32_t dpi() const override;
  bool watchChildButtons(uintptr_t child, bool watch) override;
  Size childSize(uintptr_t child) const override;
  bool resizeChild(uintptr_t child, int32_t width, int32_t height) override;

  // Facet's number of an X pointer button (1 left, 2 right, 4 middle), 0 for the others.
  static int facetButtonOf(unsigned int button);

private:
  void setMotifHints(bool fixed, bool frameless);
  void sendStateRequest(long action, const char* first, const char* second);
  bool hasState(const char* state) const;
  void setSizeHints();
  // _NET_WM_USER_TIME and _NET_STARTUP_ID before the window is mapped.
  void announceUserTime();
  void handleButton(const XButtonEvent& event);
  // Sends a window manager's _NET_WM_PING back to the root window: the loop is alive.
  void answerPing(const XClientMessageEvent& ping);
  bool isChild(Window child) const;

  X11Platform& m_platform;
  IWindowEvents& m_events;
  Display* m_display;
  Window m_window = 0;
  eWindowKind m_kind;
  bool m_topLevel;
  bool m_layered;
  bool m_fixedSize;
  bool m_mapped = false;
  bool m_positionGiven;
  Rect m_position; // requested client rectangle
  int32_t m_minWidth = 0, m_minHeight = 0, m_maxWidth = 0, m_maxHeight = 0;
  int32_t m_width = 0, m_height = 0;
  std::string m_title;
  Colormap m_colormap = 0;
  XIC m_inputContext = nullptr;
  std::unique_ptr<X11Present> m_present;
  std::unique_ptr<X11DropTarget> m_dropTarget;
  Rect m_exposed;
  bool m_grabbed = false;
  bool m_focusWhenMapped = false;
  eWindowState m_state = eWindowStateNormal; // as last reported
  // Full screen without a window manager: the client rectangle to return to.
  bool m_ownFullScreen = false;
  Rect m_savedFrame;
};

} // namespace Kelo::Facet::DETAIL
