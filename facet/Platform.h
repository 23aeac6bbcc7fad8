#pragma once
// The window-system platform behind Facet: X11, or headless (no display; for tests). One
// platform is chosen at Init by KELO_FACET_PLATFORM ("x11" or "headless"; X11 when unset). A build
// without X11 (KELO_WITH_X11=OFF) has only the headless platform.
// The platform reports to the portable side only through the handlers installed here; it never
// calls application code directly.

#include "facet/clipboard/ClipboardPlatform.h"
#include "facet/dragdrop/DragImage.h"
#include "facet/filedialog/FileDialogPlatform.h"
#include "facet/window/NativeWindow.h"
#include "facet/window/Screen.h"

#include <array>
#include <cstdint>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace Kelo::Facet::DETAIL {

// What a platform offers beyond the contract every platform keeps.
struct tPlatformCapabilities {
  // A user sees the windows, so message boxes can be dialog windows; false headless, where
  // Orbis's fallback (standard error and the default answer) or a test's presenter answers.
  bool visibleWindows = false;
};

class IPlatform {
public:
  virtual ~IPlatform() = default;

  // "x11" or "headless"; for messages, never for decisions (those ask capabilities()).
  virtual const char* name() const = 0;
  virtual tPlatformCapabilities capabilities() const = 0;
  // Connects to the display; false when there is none to connect to.
  virtual bool open() = 0;
  // The display connection's descriptor that the loop polls, or -1 when there is none.
  virtual int connectionFd() const = 0;
  // Handles every display event already received, without waiting.
  virtual void processEvents() = 0;
  // The display went away (its server ended or the connection broke). The platform then does
  // nothing more with it, and the loop ends so that the program can shut down in order.
  virtual bool connectionLost() const { return false; }

  // The monitors with their work areas, in the display's order; may be empty.
  virtual std::vector<tMonitor> monitors() = 0;
  // The desktop, for when no monitor is listed.
  virtual tDesktop desktop() = 0;

  // Brings to the front (restoring it when minimised or hidden) the first top-level window whose
  // title begins with the prefix, compared with regard to case. False when there is none.
  virtual bool activateWindowWithTitlePrefix(std::string_view prefix) = 0;

  // Waits at most the given milliseconds for display events to arrive (nested loops such as a
  // modal dialog use it; the application loop polls connectionFd instead).
  virtual void waitForEvents(int milliseconds) = 0;

  // A native window reporting to `events`; null when it cannot be created. `events` must
  // outlive the window.
  virtual std::unique_ptr<INativeWindow> createWindow(const tNativeWindowParameters& parameters,
                                                      IWindowEvents& events) = 0;
  // The symbol every key code produces in the current layout group with no modifier held
  // (0 for none); indexed by key code.
  virtual std::array<uint32_t, 256> keyboardLayout() = 0;
  // The screen resolution the user asked for, in dots per inch (96 when unset).
  virtual uint32_t dpi() = 0;
  // The pointer's speed setting, 1 to 20 (10 is neutral).
  virtual int pointerSpeed() { return 10; }
  // The display's clipboard; null before open() and on platforms without one.
  virtual IClipboardPlatform* clipboard() { return nullptr; }
  // The desktop's file dialogs; null where there are none (showFileDialog then answers false).
  virtual IFileDialogPlatform* fileDialogs() { return nullptr; }
  // Runs a drag of the data from this program until the pointer button is released (or no
  // button is held) or Escape is pressed, handling display events meanwhile. Answers the effect
  // the target took (0 none); `cancelled` is set for Escape.
  // `data` is a sink: a platform holds it while the drag runs.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  virtual uint32_t runDrag(std::shared_ptr<const DirectDataObject> /*data*/, uint32_t /*allowedEffects*/,
                           const tDragImage* /*image*/, bool& cancelled)
  {
    cancelled = false;
    return 0;
  }

  // Called from processEvents when the display configuration changed.
  void setDisplayChangedHandler(std::function<void()> handler) { m_displayChanged = std::move(handler); }
  // Called from processEvents when the keyboard layout (or its group) changed.
  void setKeyboardLayoutChangedHandler(std::function<void()> handler) { m_layoutChanged = std::move(handler); }

protected:
  void reportDisplayChanged()
  {
    if (m_displayChanged)
      m_displayChanged();
  }
  void reportKeyboardLayoutChanged()
  {
    if (m_layoutChanged)
      m_layoutChanged();
  }

private:
  std::function<void()> m_displayChanged;
  std::function<void()> m_layoutChanged;
};

// The platform chosen by the environment (not yet opened).
std::unique_ptr<IPlatform> createPlatform();
std::unique_ptr<IPlatform> createHeadlessPlatform();
std::unique_ptr<IPlatform> createX11Platform(); // only in builds with X11

// The platform that Init opened, or null.
IPlatform* platform();
void setPlatform(std::unique_ptr<IPlatform> platform);

} // namespace Kelo::Facet::DETAIL
