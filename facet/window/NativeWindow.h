#pragma once
// The window half of the platform contract. A platform creates native windows
// (IPlatform::createWindow) and reports what happens to each of them through its
// IWindowEvents; it never sends Facet events and never calls application code itself.
// All coordinates here are physical pixels; client coordinates have their origin at the
// client area's top-left corner, screen coordinates at the desktop's.

#include "facet/geometry/Rect.h"
#include "facet/window/Cursor.h"
#include "facet/window/WindowGeometry.h"
#include "facet/window/WindowKind.h"
#include "facet/window/WindowState.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Kelo::Facet {
class DragData;
class Picture;
} // namespace Kelo::Facet

namespace Kelo::Facet::DETAIL {

class INativeWindow;

struct tNativeWindowParameters {
  eWindowKind kind = eNormalWindow;
  Rect clientRect;            // position relative to the parent (or the desktop) and client size
  bool sizeGiven = false;     // else a default size
  bool positionGiven = false; // else the window manager places it
  std::string title;          // UTF-8
  bool hasBackground = false;
  uint32_t background = 0; // 0x00RRGGBB
  INativeWindow* parent = nullptr;
  INativeWindow* owner = nullptr; // a dialog's owner: transient for it and modal to it
  bool fixedSize = false;         // no resizing, no maximise
  bool layered = false;           // per-pixel alpha, premultiplied
  bool acceptDrops = false;       // a drop target for drags of this and other programs
  std::string className;          // the kind's class name
  // The class name without the per-process part: the same in every run, so desktop files and
  // window managers can match it (WM_CLASS on X11).
  std::string classStem;
};

// One keyboard event as the platform sees it.
struct tKeyStroke {
  uint32_t keyCode = 0;   // the platform's key code (X keycode, 8-255); 0 for composed text only
  uint32_t keySymbol = 0; // the symbol with only Num Lock and the layout group applied (no Shift)
  uint32_t scanCode = 0;  // the PC set-1 scan code of the key's position, without the extended prefix
  bool pressed = true;
  bool repeat = false;    // an auto-repeated press
  uint32_t modifiers = 0; // Facet modifier bits after this key took effect
};

// One pointer button or wheel event.
struct tPointerButton {
  int32_t x = 0, y = 0; // client pixels
  int button = 1;       // 1 left, 2 right, 4 middle
  bool pressed = true;
  uint32_t time = 0; // milliseconds, the platform's clock (wraps)
  uint32_t modifiers = 0;
};

// What a native window reports. The platform calls these on the user-interface thread, from
// IPlatform::processEvents, or synchronously from a native-window operation where noted.
class IWindowEvents {
public:
  virtual ~IWindowEvents() = default;
  // A part of the client area needs painting; `last` when no further exposure is queued now.
  virtual void windowExposed(const Rect& area, bool last) = 0;
  virtual void windowResized(int32_t width, int32_t height, eWindowState state) = 0;
  virtual void windowRaised() = 0;
  virtual void windowActivated(bool active) = 0;
  virtual void windowFocused(bool focused) = 0;
  // The user asked to close it (WM_DELETE_WINDOW on X11).
  virtual void windowCloseRequested() = 0;
  virtual void windowKey(const tKeyStroke& stroke) = 0;
  virtual void windowText(std::string_view utf8) = 0;
  virtual void windowDeadKey(std::string_view utf8) = 0;
  virtual void windowButton(const tPointerButton& button) = 0;
  virtual void windowPointerMoved(int32_t x, int32_t y, uint32_t modifiers) = 0;
  // delta: 120 per notch away from the user (or to the right); horizontal for a sideways wheel.
  virtual void windowWheel(int32_t x, int32_t y, int32_t delta, bool horizontal, uint32_t modifiers) = 0;
  virtual void windowPointerLeft(uint32_t modifiers) = 0;
  // Relative motion in device counts, as the device reports it.
  virtual void windowRawMotion(double dx, double dy, uint32_t modifiers) = 0;
  // A pointer grab of this window was taken away.
  virtual void windowCaptureLost() = 0;
  // The resolution the window is shown at changed (dots per inch).
  virtual void windowDpiChanged(uint32_t dpi) = 0;
  // A drag is over a window created with acceptDrops, at the client position: answers the
  // effect the window takes (0 none). `data` lives until windowDragLeft or windowDropped.
  virtual uint32_t windowDragOver(DragData& /*data*/, int32_t /*x*/, int32_t /*y*/, uint32_t /*modifiers*/,
                                  uint32_t /*allowedEffects*/)
  {
    return 0;
  }
  virtual void windowDragLeft() {}
  // The drag was dropped: answers the effect the window took (0 none).
  virtual uint32_t windowDropped(DragData& /*data*/, int32_t /*x*/, int32_t /*y*/, uint32_t /*modifiers*/,
                                 uint32_t /*allowedEffects*/)
  {
    return 0;
  }
  // A pointer button (1 left, 2 right, 4 middle) was pressed in a native child window of this one:
  // a child this program created, or one watched through INativeWindow::watchChildButtons. The
  // child reports the press itself as well when it is one of this program's windows.
  virtual void windowChildButtonPressed(int /*button*/, uint32_t /*modifiers*/) {}
};

// A native window. Destroying the object destroys the native window without reporting anything.
class INativeWindow {
public:
  virtual ~INativeWindow() = default;
  virtual uintptr_t handle() const = 0;

  virtual void setTitle(std::string_view utf8) = 0;
  virtual std::string title() const = 0;
  // The icon as pixels (0xAARRGGBB straight alpha); a picture without pixels changes nothing.
  virtual void setIcon(const Picture& icon) = 0;
  // A shape of the standard table, or eCursorDefault for the default arrow.
  virtual void setCursor(eCursor cursor) = 0;

  // Shows without taking the focus, or hides.
  virtual void show(bool visible) = 0;
  virtual bool isVisible() const = 0;
  // Brings it to the top of its siblings and reports windowRaised.
  virtual void raise() = 0;
  virtual void minimise() = 0;
  virtual void maximise() = 0;
  virtual void restore() = 0;
  virtual bool isMinimised() const = 0;
  virtual bool isMaximised() const = 0;
  virtual void setFullScreen(bool fullScreen) = 0;
  virtual bool isFullScreen() const = 0;
  virtual void focus() = 0;
  virtual void setParent(INativeWindow* parent) = 0;

  // Screen rectangle of the client area, or of the outer frame (client area plus decoration).
  virtual Rect frame(bool client) const = 0;
  // The decoration around the client area: left, top, right, bottom widths.
  virtual Rect frameExtents() const = 0;
  // Moves the client area's (or frame's) top-left corner to the screen (or parent) position.
  virtual void move(int32_t x, int32_t y, bool client) = 0;
  virtual void resize(int32_t width, int32_t height, bool client) = 0;
  // Minimum and maximum client sizes; 0 means no limit.
  virtual void setSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) = 0;

  // Asks for an exposure of the client rectangle (reported later through windowExposed).
  virtual void invalidate(const Rect& area) = 0;
  // Reports pending exposures now.
  virtual void updateNow() = 0;
  // Copies `source` (picture coordinates) of the picture to client position (x, y).
  virtual void present(const Picture& picture, const Rect& source, int32_t x, int32_t y) = 0;
  // Replaces a layered window's content and size with premultiplied pixels, rows top-down.
  virtual void presentLayered(const uint32_t* premultiplied, uint32_t width, uint32_t height) = 0;

  // Pointer grab: all pointer events come to this window until released.
  virtual void grabPointer(bool grab) = 0;
  // Moves the pointer to a screen position.
  virtual void warpPointer(int32_t x, int32_t y) = 0;
  // Raw relative motion reported through windowRawMotion while on.
  virtual bool setRawMotion(bool on) = 0;
  virtual uint32_t dpi() const = 0;

  // Native child windows by handle: this program's own (INativeWindow::handle) or another
  // program's placed inside this window.
  // Presses in the child are reported through windowChildButtonPressed while watched. Children
  // this program creates are watched from the start to the end, whatever is asked here. False
  // when the child's presses cannot be watched (no such child, or its owner keeps them).
  virtual bool watchChildButtons(uintptr_t child, bool watch) = 0;
  // The child's size in pixels; 0 by 0 when there is no such child window.
  virtual Size childSize(uintptr_t child) const = 0;
  // Resizes the child; false when there is no such child window.
  virtual bool resizeChild(uintptr_t child, int32_t width, int32_t height) = 0;
};

} // namespace Kelo::Facet::DETAIL
