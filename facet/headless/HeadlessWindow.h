#pragma once
// A window of the headless platform: its state in memory, its client area a picture that
// present writes to, and input that tests inject as a display server would deliver it.

#include "facet/picture/Picture.h"
#include "facet/window/NativeWindow.h"
#include "facet/window/WindowGeometry.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Kelo::Facet::DETAIL {

class HeadlessPlatform;

class HeadlessWindow : public INativeWindow {
public:
  HeadlessWindow(HeadlessPlatform& platform, const tNativeWindowParameters& parameters, IWindowEvents& events,
                 uintptr_t handle);
  ~HeadlessWindow() override;

  // INativeWindow
  uintptr_t handle() const override { return m_handle; }
  void setTitle(std::string_view utf8) override { m_title = std::string(utf8); }
  std::string title() const override { return m_title; }
  void setIcon(const Picture& icon) override;
  void setCursor(eCursor cursor) override { m_cursor = cursor; }
  void show(bool visible) override;
  bool isVisible() const override { return m_visible; }
  void raise() override
  {
    ++m_raiseCount;
    m_events.windowRaised();
  }
  void minimise() override { m_state = eWindowStateMinimised; }
  void maximise() override;
  void restore() override { m_state = eWindowStateNormal; }
  bool isMinimised() const override { return m_state == eWindowStateMinimised; }
  bool isMaximised() const override { return m_state == eWindowStateMaximised; }
  void setFullScreen(bool fullScreen) override { m_fullScreen = fullScreen; }
  bool isFullScreen() const override { return m_fullScreen; }
  void focus() override { m_events.windowFocused(true); }
  void setParent(INativeWindow* parent) override { m_parent = parent; }
  Rect frame(bool client) const override;
  Rect frameExtents() const override;
  void move(int32_t x, int32_t y, bool client) override;
  void resize(int32_t width, int32_t height, bool client) override;
  void setSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) override;
  void invalidate(const Rect& area) override;
  void updateNow() override;
  void present(const Picture& picture, const Rect& source, int32_t x, int32_t y) override;
  void presentLayered(const uint32_t* premultiplied, uint32_t width, uint32_t height) override;
  void grabPointer(bool grab) override { m_grabbed = grab; }
  void warpPointer(int32_t x, int32_t y) override { m_warps.push_back({x, y}); }
  bool setRawMotion(bool on) override
  {
    m_rawMotion = on;
    return true;
  }
  uint32_t dpi() const override;
  bool watchChildButtons(uintptr_t child, bool watch) override;
  Size childSize(uintptr_t child) const override;
  bool resizeChild(uintptr_t child, int32_t width, int32_t height) override;

  // A press in a child this window watches, as the child's platform reports it.
  void childButtonPressed(uintptr_t child, int button);

  // What tests read.
  const Picture& screen() const { return m_screen; }
  eWindowKind kind() const { return m_kind; }
  const std::string& className() const { return m_className; }
  bool fixedSize() const { return m_fixedSize; }
  bool layered() const { return m_layered; }
  Size minimumSize() const { return {m_minWidth, m_minHeight}; }
  Size maximumSize() const { return {m_maxWidth, m_maxHeight}; }
  eCursor cursor() const { return m_cursor; }
  int raiseCount() const { return m_raiseCount; }
  bool grabbed() const { return m_grabbed; }
  const Picture& icon() const { return m_icon; }
  const std::vector<Point>& warps() const { return m_warps; }

  // What tests inject; each is reported at once, as processEvents would.
  void injectKey(uint32_t keyCode, bool pressed, bool repeat = false);
  void injectButton(int32_t x, int32_t y, int button, bool pressed, uint32_t time);
  void injectMotion(int32_t x, int32_t y);
  // Button 4 and 5: the wheel away from and towards the user; 6 and 7: sideways.
  void injectWheel(int32_t x, int32_t y, int button);
  void injectLeave();
  void injectRawMotion(double dx, double dy);
  void injectCloseRequest();

  // Reports the exposures asked for since the last call.
  void reportPendingExposures();
  void reportDpiChange() { m_events.windowDpiChanged(dpi()); }
  void injectActivation(bool active) { m_events.windowActivated(active); }
  // A drag over the window, its leaving and its drop, as a drop protocol would report them.
  uint32_t injectDragOver(DragData& data, int32_t x, int32_t y, uint32_t modifiers, uint32_t allowedEffects)
  {
    return m_events.windowDragOver(data, x, y, modifiers, allowedEffects);
  }
  void injectDragLeave() { m_events.windowDragLeft(); }
  uint32_t injectDrop(DragData& data, int32_t x, int32_t y, uint32_t modifiers, uint32_t allowedEffects)
  {
    return m_events.windowDropped(data, x, y, modifiers, allowedEffects);
  }

private:
  HeadlessPlatform& m_platform;
  IWindowEvents& m_events;
  uintptr_t m_handle;
  eWindowKind m_kind;
  std::string m_className;
  std::string m_title;
  bool m_fixedSize;
  bool m_layered;
  INativeWindow* m_parent;
  uintptr_t m_parentHandle = 0;
  std::set<uintptr_t> m_watchedChildren;
  Rect m_client;
  bool m_visible = false;
  bool m_everShown = false;
  eWindowState m_state = eWindowStateNormal;
  bool m_fullScreen = false;
  eCursor m_cursor = eCursorDefault;
  int m_raiseCount = 0;
  bool m_grabbed = false;
  bool m_rawMotion = false;
  int32_t m_minWidth = 0, m_minHeight = 0, m_maxWidth = 0, m_maxHeight = 0;
  Picture m_icon;
  Rect m_pending;
  Picture m_screen;
  std::vector<Point> m_warps;
};

} // namespace Kelo::Facet::DETAIL
