#pragma once
// The X11 platform: one display connection, monitors from XRandR with work areas from
// _NET_WORKAREA, window activation through the window manager (_NET_ACTIVE_WINDOW), native
// windows (X11Window) with their events, the keyboard (X11Keyboard), the standard cursors and
// raw pointer motion from XInput 2.

#include "facet/Platform.h"
#include "facet/linux/PortalFileChooser.h"
#include "facet/window/Cursor.h"
#include "facet/x11/X11ChildPresses.h"
#include "facet/x11/X11Keyboard.h"
#include "facet/x11/X11Selection.h"
#include "facet/x11/X11StartupNotification.h"

#include <X11/Xlib.h>

#include <array>
#include <map>
#include <string>
#include <unordered_map>

namespace Kelo::Facet::DETAIL {

class X11Window;

class X11Platform : public IPlatform {
public:
  ~X11Platform() override;

  const char* name() const override { return "x11"; }
  tPlatformCapabilities capabilities() const override { return {.visibleWindows = true}; }
  bool open() override;
  int connectionFd() const override;
  void processEvents() override;
  bool connectionLost() const override { return m_connectionLost; }
  // Called by Xlib's exit handler when the connection broke.
  void markConnectionLost() { m_connectionLost = true; }
  void waitForEvents(int milliseconds) override;
  std::vector<tMonitor> monitors() override;
  tDesktop desktop() override;
  bool activateWindowWithTitlePrefix(std::string_view prefix) override;
  std::unique_ptr<INativeWindow> createWindow(const tNativeWindowParameters& parameters,
                                              IWindowEvents& events) override;
  std::array<uint32_t, 256> keyboardLayout() override { return m_keyboard.levelZero(); }
  uint32_t dpi() override;
  IClipboardPlatform* clipboard() override { return m_clipboard.get(); }
  // The desktop portal's, with the owner named as "x11:<window in hexadecimal>".
  IFileDialogPlatform* fileDialogs() override { return m_fileDialogs.get(); }
  uint32_t runDrag(std::shared_ptr<const DirectDataObject> data, uint32_t allowedEffects, const tDragImage* image,
                   bool& cancelled) override;
  // The selection a drag's data travels on.
  X11Selection& dragSelection() { return *m_dragSelection; }

  Display* display() const { return m_display; }
  Atom atom(const char* name) const;
  std::vector<long> cardinals(Window window, const char* property, Atom type) const;
  std::string programName() const;
  // The table's cursor; a shape outside the table gives the arrow.
  Cursor cursor(eCursor shape) const;
  // Whether an EWMH window manager runs (_NET_SUPPORTING_WM_CHECK on the root window).
  bool hasWindowManager() const;
  X11Keyboard& keyboard() { return m_keyboard; }
  X11StartupNotification& startup() { return m_startup; }
  // The server time of the last key or button press this program received; 0 before the first.
  unsigned long lastUserTime() const { return m_lastUserTime; }

  void registerWindow(X11Window* window);
  void unregisterWindow(X11Window* window);
  X11Window* windowOf(Window window) const;
  // Raw motion goes to `window` (null: to none); `caller` turns it off only when it has it.
  bool setRawMotionWindow(X11Window* window, X11Window* caller);
  X11ChildPresses& childPresses() { return m_childPresses; }
  // Between the two, X errors are kept instead of ignored: false when a request failed.
  void beginErrorTrap();
  bool endErrorTrap();

private:
  std::string windowTitle(Window window);
  // Made on first use: loading the cursor theme costs start-up time, and most are never shown.
  Cursor createCursor(size_t index) const;
  void dispatch(XEvent& event, bool filtered);
  // Everything processEvents does with one event.
  void handleEvent(XEvent& event);
  void handleKey(X11Window& window, XEvent& event, bool filtered);
  void handleRawMotion(XEvent& event);
  // The resource database changed: a new Xft.dpi is reported to every window.
  void resourcesChanged();

  Display* m_display = nullptr;
  int m_randrEventBase = -1;
  int m_xinputOpcode = -1;
  X11Keyboard m_keyboard;
  std::unique_ptr<X11Selection> m_clipboard;
  std::unique_ptr<X11Selection> m_dragSelection;
  std::unique_ptr<PortalFileChooser> m_fileDialogs;
  mutable std::array<Cursor, kCursorCount> m_cursors{};
  mutable std::map<std::string, Atom> m_atoms;
  std::unordered_map<Window, X11Window*> m_windows;
  X11Window* m_rawMotionWindow = nullptr;
  X11ChildPresses m_childPresses{*this};
  X11StartupNotification m_startup;
  unsigned long m_lastUserTime = 0;
  uint32_t m_dpi = 0;
  bool m_connectionLost = false;
};

} // namespace Kelo::Facet::DETAIL
