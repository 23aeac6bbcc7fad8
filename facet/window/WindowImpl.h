#pragma once
// The platform object of a window: owns the native window, turns what the native window
// reports into Facet events for the facade (window events here, input in WindowImplInput.cpp),
// and keeps the state that lives as long as the native window: the busy counter and the
// deletion rules, the title and its modified marker, capture, the mouse and keyboard state.
//
// Lifetime: the native window's destruction sends WindowDestroyed, detaches the facade and marks
// this object for deletion; it is deleted (with the facade when that was created with
// deleteWithNativeWindow) once no event of it is being handled any more.

#include "facet/draw/DeviceContextImpl.h"
#include "facet/window/NativeWindow.h"
#include "facet/window/WindowBase.h"

#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kelo::Facet::DETAIL {

class DropTarget;
class IPlatform;
class MenuBarFrame;

class WindowImpl : public IWindowEvents {
public:
  // Creates the platform object and its native window for the facade; false when nothing was
  // created (invalid parent, a creation under way, or the platform refused).
  static bool create(WindowBase& facade, const WindowCreationParameters& parameters, eWindowKind kind);
  ~WindowImpl() override;
  WindowImpl(const WindowImpl&) = delete;
  WindowImpl& operator=(const WindowImpl&) = delete;

  WindowBase* facade() const { return m_facade; }
  INativeWindow* native() const { return m_native.get(); }
  // The native window's room for a menu bar: top-level windows only, null once the native
  // window is gone.
  MenuBarFrame* menuBarFrame() const { return m_native ? m_menuBarFrame : nullptr; }
  DeviceContextImpl* context() const { return m_context.get(); }

  // Sends to the facade; when it does not handle it and `bubble` is set, to the application.
  bool sendEvent(uint32_t type, void* data, bool bubble);

  // Keeps this object alive while code outside an event of it works with it.
  class BusyScope {
  public:
    explicit BusyScope(WindowImpl* impl);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    WindowImpl* m_impl;
  };
  int32_t busy() const { return m_busy; }

  // The facade is going away: forget it and delete this object now or, while busy, later.
  void facadeGone();
  // The display is going away: the native window ends without events, the facade loses it.
  void closeSilently();

  void setTitle(std::string_view title);
  void setModified(bool modified);
  const std::string& title() const { return m_title; }
  void setCursor(eCursor cursor);
  void resetCursor();
  eCursor cursor() const { return m_customCursor ? m_cursor : eCursorDefault; }
  void setVisible(bool visible);
  void destroy();
  void toggleZoom();
  bool isZoomed() const;
  void invalidate(const Rect& logical);
  void invalidateRegion(const Region& logical);
  void invalidateAll();
  void presentLayered(const Picture& picture);

  float coordinateScale(bool own = true) const;
  float pictureScale() const;
  bool dpiAware() const { return m_dpiAware; }
  Rect frame(uint32_t flags) const;
  void movePhysical(Point point, bool client);
  void resizePhysical(Size size, bool client);
  bool getPlacement(tWindowPlacement& placement) const;
  void setPlacement(const tWindowPlacement& placement);
  void beginRawMouse();
  void endRawMouse();

  // IWindowEvents
  void windowExposed(const Rect& area, bool last) override;
  void windowResized(int32_t width, int32_t height, eWindowState state) override;
  void windowRaised() override;
  void windowActivated(bool active) override;
  void windowFocused(bool focused) override;
  void windowCloseRequested() override;
  void windowKey(const tKeyStroke& stroke) override;
  void windowText(std::string_view utf8) override;
  void windowDeadKey(std::string_view utf8) override;
  void windowButton(const tPointerButton& button) override;
  void windowPointerMoved(int32_t x, int32_t y, uint32_t modifiers) override;
  void windowWheel(int32_t x, int32_t y, int32_t delta, bool horizontal, uint32_t modifiers) override;
  void windowPointerLeft(uint32_t modifiers) override;
  void windowRawMotion(double dx, double dy, uint32_t modifiers) override;
  void windowCaptureLost() override;
  void windowDpiChanged(uint32_t dpi) override;
  uint32_t windowDragOver(DragData& data, int32_t x, int32_t y, uint32_t modifiers, uint32_t allowedEffects) override;
  void windowDragLeft() override;
  uint32_t windowDropped(DragData& data, int32_t x, int32_t y, uint32_t modifiers, uint32_t allowedEffects) override;

  // Presses in child windows become MouseButton at (-1, -1) while on (off by default).
  void setNonClientMouseEvents(bool on) { m_nonClientMouseEvents = on; }
  void windowChildButtonPressed(int button, uint32_t modifiers) override;
  // The attached child: a native child window that follows this window's width. False when the
  // handle names no child of this window. Its presses are watched where the platform can.
  bool attachChild(uintptr_t child, std::function<bool(int32_t width)> acceptsWidth);
  void detachChild();
  uintptr_t attachedChild() const { return m_attachedChild ? m_attachedChild->handle : 0; }
  // Offers a new client size (physical): when the child takes the width it gets that width and
  // keeps its height, and the window hears WindowSize with eWindowStateNormal. False when there is no child
  // or it refuses.
  bool resizeAttachedChild(int32_t width, int32_t height);

  // The longest gap and the farthest distance between two presses that make a double click.
  static constexpr uint32_t kDoubleClickMilliseconds = 500;
  static constexpr int32_t kDoubleClickDistance = 2;

private:
  explicit WindowImpl(WindowBase& facade);
  // The steps of create, in order.
  // Takes the parameters' options and decides the DPI awareness (the parent, if any, has a
  // native window).
  void takeOptions(const WindowCreationParameters& parameters, const WindowImpl* parentImpl, eWindowKind kind);
  // What the platform is asked for: kind, class, parent, physical client rectangle, title and
  // background. Keeps the title, the drop target and a fixed size on the way.
  tNativeWindowParameters describeNativeWindow(const WindowCreationParameters& parameters, eWindowKind kind,
                                               const WindowImpl* parentImpl, uint32_t systemDpi);
  // Has the platform create the native window, behind a menu bar frame for a top-level window,
  // and the drawing context for it; false when the platform refused.
  bool openNativeWindow(IPlatform& platform, tNativeWindowParameters& native, const WindowImpl* parentImpl);
  // After WindowCreated: the fixed size, or the limits the WindowMinMaxQuery answer gives.
  void applyFirstSizeLimits();
  void applyTitle();
  void checkModifiers(uint32_t modifiers);
  // Ignores input while another window runs modally.
  bool inputBlocked() const;
  // After every event: deletes this object (and the facade it owns) once its native window is
  // gone and no event of it is being handled.
  void deleteIfDone();
  void nativeGone();
  int32_t toLogical(int32_t physical) const;
  // The height of the parent's menu bar strip, which a child's position does not count.
  int32_t parentStripHeight() const;

  WindowBase* m_facade;
  bool m_ownsFacade = false;
  int32_t m_busy = 0;
  std::unique_ptr<INativeWindow> m_native;
  MenuBarFrame* m_menuBarFrame = nullptr; // m_native itself when set
  bool m_pendingDelete = false;
  bool m_captured = false;
  bool m_modified = false;
  bool m_deferErase = false;
  bool m_raiseOnRightClick = true;
  bool m_hasNativeParent = false;
  std::string m_title;
  bool m_titleSet = false;
  bool m_integralPictureScale = false;
  bool m_dpiAware = false;
  bool m_customCursor = false;
  bool m_parentDpiAware = false;
  std::unique_ptr<DeviceContextImpl> m_context;
  eCursor m_cursor = eCursorDefault;
  int32_t m_fixedWidth = -1;
  int32_t m_fixedHeight = -1;
  Point m_lastPosition;
  bool m_mouseInside = false;
  uint32_t m_lastKeyCode = 0;
  uint32_t m_lastModifiers = 0;
  int32_t m_warpX = 0;
  int32_t m_warpY = 0;
  // Double-click detection: the last press that can start one.
  bool m_pressPending = false;
  int m_pressButton = 0;
  uint32_t m_pressTime = 0;
  Point m_pressPosition;
  Rect m_dirty;
  bool m_rawMouse = false;
  bool m_active = false;
  std::unique_ptr<DropTarget> m_dropTarget;
  bool m_nonClientMouseEvents = false;
  struct tAttachedChild {
    uintptr_t handle = 0;
    std::function<bool(int32_t)> acceptsWidth; // empty: every width
  };
  std::optional<tAttachedChild> m_attachedChild;
};

// Premultiplies straight-alpha pixels: each colour channel × alpha ÷ 255 (integer division).
void premultiply(const Picture& picture, std::vector<uint32_t>& pixels);

// The picture scale for a DPI: with integral scaling the coordinate scale rounded up to a whole
// number, else 1.
float pictureScaleForDpi(uint32_t dpi, bool dpiAware, bool integral);

// Ends every native window without events (Exit, before the platform goes); facades created
// with deleteWithNativeWindow are deleted, the others stay without a platform object.
void closeAllWindows();

// Whether the pointer is the facade of a live window other than `window`.
bool isLiveWindowOtherThan(const void* pointer, const WindowBase* window);

// The window that runs modally (a message box), or null.
WindowImpl* modalWindow();
void setModalWindow(WindowImpl* window);
// A dialog of the desktop (a file dialog) is open: every window ignores input and close requests.
bool platformDialogOpen();
void setPlatformDialogOpen(bool open);

// The class names of the five kinds, formed at Init.
const std::string& windowClassName(eWindowKind kind);
// The kind's class name without the per-process part.
const char* windowClassStem(eWindowKind kind);
void formWindowClassNames();

} // namespace Kelo::Facet::DETAIL
