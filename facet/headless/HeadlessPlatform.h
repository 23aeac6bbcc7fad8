#pragma once
// The platform without a display: everything but the screen is in memory, and tests script
// what a display would report. Windows are pictures in memory (HeadlessWindow); tests inject
// input into them and read back what was presented.

#include "facet/Platform.h"
#include "facet/headless/HeadlessClipboard.h"
#include "facet/headless/HeadlessFileDialogs.h"
#include "facet/headless/HeadlessKeyboard.h"

#include <map>
#include <string>
#include <vector>

namespace Kelo::Facet::DETAIL {

class HeadlessWindow;

class HeadlessPlatform : public IPlatform {
public:
  // What every new headless platform reports; tests change it before Init. By default one
  // 1920 x 1080 monitor with a 40-pixel dock at the bottom, 96 DPI, the US layout.
  struct tScript {
    std::vector<tMonitor> monitors;
    tDesktop desktop;
    std::vector<std::string> windowTitles; // top-level windows of other programs
    uint32_t dpi = 96;
    int pointerSpeed = 10;
    std::string layout = "us";
  };
  static tScript& script();
  // The titles activated so far, in order.
  static std::vector<std::string>& activated();
  // The platform Init opened when it is the headless one, else null.
  static HeadlessPlatform* current();

  ~HeadlessPlatform() override;

  const char* name() const override { return "headless"; }
  tPlatformCapabilities capabilities() const override { return {.visibleWindows = false}; }
  bool open() override;
  int connectionFd() const override { return -1; }
  // Reports the exposures windows asked for.
  void processEvents() override;
  // Nothing arrives by itself: calls the idle handler, through which tests act as the user
  // while a nested loop (a modal dialog) runs.
  void waitForEvents(int) override
  {
    if (m_idle)
      m_idle();
  }
  void setIdleHandler(std::function<void()> handler) { m_idle = std::move(handler); }
  std::vector<tMonitor> monitors() override { return script().monitors; }
  tDesktop desktop() override { return script().desktop; }
  bool activateWindowWithTitlePrefix(std::string_view prefix) override;
  std::unique_ptr<INativeWindow> createWindow(const tNativeWindowParameters& parameters,
                                              IWindowEvents& events) override;
  std::array<uint32_t, 256> keyboardLayout() override { return m_keyboard.levelZero(); }
  uint32_t dpi() override { return script().dpi; }
  int pointerSpeed() override { return script().pointerSpeed; }

  HeadlessKeyboard& keyboard() { return m_keyboard; }
  IClipboardPlatform* clipboard() override { return &m_clipboard; }
  HeadlessClipboard& headlessClipboard() { return m_clipboard; }
  // A drag has no pointer here: the handler acts as the user and the target (for instance by
  // injecting the drag into a window) and answers the effect; without one, nothing takes it.
  using DragHandler = std::function<uint32_t(std::shared_ptr<const DirectDataObject>, uint32_t, bool&)>;
  void setDragHandler(DragHandler handler) { m_dragHandler = std::move(handler); }
  uint32_t runDrag(std::shared_ptr<const DirectDataObject> data, uint32_t allowedEffects, const tDragImage*,
                   bool& cancelled) override
  {
    cancelled = false;
    return m_dragHandler ? m_dragHandler(std::move(data), allowedEffects, cancelled) : 0;
  }
  IFileDialogPlatform* fileDialogs() override { return &m_fileDialogs; }
  HeadlessFileDialogs& headlessFileDialogs() { return m_fileDialogs; }
  // Switches the layout and reports the change, as a display would.
  void switchLayout(const std::string& name);
  // Changes the resolution and reports it to every window.
  void changeDpi(uint32_t dpi);
  // The live window with this handle, or null.
  HeadlessWindow* window(uintptr_t handle) const;
  const std::vector<HeadlessWindow*>& windows() const { return m_windows; }

  // Windows of another program placed inside one of ours, as tests script them: a size, and
  // whether their owner keeps their presses to itself (then they cannot be watched).
  struct tForeignWindow {
    uintptr_t parent = 0;
    Size size;
    bool keepsButtons = false;
  };
  uintptr_t addForeignWindow(uintptr_t parent, Size size, bool keepsButtons = false);
  tForeignWindow* foreignWindow(uintptr_t handle);
  // A press in a foreign window, reported to its parent while the parent watches it.
  void injectForeignButton(uintptr_t handle, int button);

  void windowCreated(HeadlessWindow* window) { m_windows.push_back(window); }
  void windowDestroyed(HeadlessWindow* window);

private:
  HeadlessKeyboard m_keyboard;
  HeadlessClipboard m_clipboard;
  HeadlessFileDialogs m_fileDialogs;
  std::vector<HeadlessWindow*> m_windows;
  std::map<uintptr_t, tForeignWindow> m_foreignWindows;
  uintptr_t m_nextHandle = 1;
  std::function<void()> m_idle;
  DragHandler m_dragHandler;
};

} // namespace Kelo::Facet::DETAIL
