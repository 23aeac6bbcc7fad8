#pragma once
// The platform-neutral side of a window, which the rest of the system holds. It forwards its
// operations to its platform object (DETAIL::WindowImpl) and receives that object's events
// through sendEvent; without a platform object (before creation, after the native window is
// gone) its operations do nothing and its queries answer false, zero or null.
//
// Geometry flags (GeometryFlag): the low byte set means the client area, clear the outer frame;
// 0x100 asks for physical pixels. Other coordinates are logical (÷ the coordinate scale).

#include "facet/geometry/Rect.h"
#include "facet/loop/EventTarget.h"
#include "facet/window/Cursor.h"
#include "facet/window/WindowCreationParameters.h"
#include "facet/window/WindowGeometry.h"
#include "facet/window/WindowKind.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Kelo::Facet {

class HMenuBar;
class Picture;
class Region;

namespace DETAIL {
class WindowImpl;
struct tKeyStroke;
} // namespace DETAIL

class WindowBase : public EventTarget {
public:
  WindowBase() = default;
  // Deletes the platform object, which destroys the native window without further events.
  ~WindowBase() override;
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  bool onEvent(uint32_t, void*, void*) override { return false; }
  void onNotify(uint32_t, void*, void*) override {}
  virtual void setCursor(eCursor cursor);
  virtual void resetCursor();
  // Offered every key stroke first; true hands it to the platform untranslated.
  virtual bool preTranslateMessage(const DETAIL::tKeyStroke&) { return false; }
  // Kept: holds its place in the virtual-function order windows are built on; nothing asks it.
  virtual int32_t reservedQuery() { return 0; }

  // Creates the platform object and its native window of the kind. False, with nothing created,
  // for an invalid parent or while another window is being created.
  bool create(const WindowCreationParameters& parameters, eWindowKind kind);

  DETAIL::WindowImpl* impl() const { return m_impl; }
  // Set before creation: the facade is deleted with its native window.
  bool deleteWithNativeWindow = false;
  bool layered() const { return m_layered; }

  bool isVisible() const;
  // Showing a window that is not visible yet first sends WindowAboutToShow.
  void setVisible(bool visible);
  void setTitle(std::string_view utf8);
  // The window title shows "*" in front while modified.
  void setModified(bool modified);
  // The executable's icon resource with this number.
  void setIcon(uint32_t resourceId);
  // Top-level windows: shows the menu bar (null: none) as a strip above the client area, whose
  // size stays; the previous bar is let go. False for other windows and before creation.
  bool setMenuBar(std::shared_ptr<HMenuBar> menuBar);
  std::shared_ptr<HMenuBar> menuBar() const;
  void raise();
  void destroy();
  void maximise();
  void minimise();
  void restore();
  void toggleZoom();
  bool isMaximised() const;
  bool isMinimised() const;
  // Kept: the counterpart of the two above, for callers that ask the third way.
  bool isNormal() const;
  bool isZoomed() const;
  void invalidateAll();
  void invalidate(const Rect& logical);
  // Every rectangle of the region (logical), or its bounding box when it has no list.
  void invalidateRegion(const Region& logical);
  void updateNow();
  void setParent(WindowBase* parent);

  Rect getFrame(uint32_t flags) const;
  // Kept: moves and sizes in one step; the updater's window is placed once and never moved.
  void setFrame(const Rect& rect, uint32_t flags);
  Point getPosition(uint32_t flags) const;
  void setPosition(Point point, uint32_t flags);
  Point getPositionPhysical(uint32_t flags) const;
  void movePhysical(Point point, bool client);
  Size getSize(uint32_t flags) const;
  void setSize(Size size, uint32_t flags);
  Size getSizePhysical(uint32_t flags) const;
  void resizePhysical(Size size, bool client);
  float pictureScale() const;
  float coordinateScale() const;
  bool getPlacement(tWindowPlacement& placement) const;
  void setPlacement(const tWindowPlacement& placement);
  void enterFullScreen();
  bool isFullScreen() const;
  void leaveFullScreen();
  Rect clientRectToScreen(const Rect& logical) const;
  Point clientPointToScreen(Point logical) const;
  // Kept: the inverse of clientPointToScreen, for a drop or pointer position the caller holds in
  // screen pixels; the updater holds none.
  Point screenPointToClient(Point physical) const;
  void focus();
  // Focuses the outermost window of this window's parent chain; answers true.
  bool focusRoot();
  // Moves the system pointer to a screen position (physical pixels).
  void setPointerPosition(Point screen);
  void beginRawMouse();
  void endRawMouse();
  // While on, a press in a child window of this one is sent as MouseButton at (-1, -1) with that
  // button, action 1. The frame around a top-level window belongs to the window manager on X11,
  // so presses there are never seen.
  void setNonClientMouseEvents(bool on);
  // Kept: whether the window was created to follow its monitor's DPI; the updater never asks.
  bool isDpiAware() const;
  uint32_t dpi() const;
  uintptr_t nativeHandle() const;
  // Layered windows only: shows the picture with per-pixel alpha.
  void presentLayered(const Picture& picture);

private:
  friend class DETAIL::WindowImpl;

  DETAIL::WindowImpl* m_impl = nullptr;
  // The window this one was created in or moved into; a parent outlives its children.
  WindowBase* m_parentWindow = nullptr;
  bool m_layered = false;
  bool m_layeredAlso = false;
  int32_t m_reserved = 0;
};

} // namespace Kelo::Facet
