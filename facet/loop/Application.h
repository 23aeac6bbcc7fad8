#pragma once
// The one application object: runs the loop on the user-interface thread, owns the event timer
// manager, the posting service and one-shot timers, the screen list and the single-instance
// hand-over.

#include "facet/loop/ApplicationDispatcher.h"
#include "facet/loop/EventTarget.h"
#include "facet/loop/EventTimerManager.h"
#include "facet/loop/IApplication.h"
#include "facet/menu/AcceleratorManagerImplMap.h"
#include "facet/window/Screen.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Kelo::Facet {

class IDragDropDelegate;
class WindowBase;
class HMenuBar;

namespace DETAIL {
class InstanceChannel;

// What the application needs of its main window; the windows module installs these.
struct tMainWindowOperations {
  void (*postCommand)(WindowBase* window, uint32_t command) = nullptr;
  void (*destroy)(WindowBase* window) = nullptr;
};
void setMainWindowOperations(const tMainWindowOperations& operations);
} // namespace DETAIL

class Application : public EventTarget, public IApplication {
public:
  Application();
  ~Application() override;

  // EventTarget
  bool sendEvent(uint32_t type, void* data, void* source) override;
  bool onEvent(uint32_t type, void* data, void* source) override;
  void onNotify(uint32_t, void*, void*) override {}
  virtual std::string getHostKind() const { return "Standalone"; }
  virtual bool dispatchEvent(uint32_t type, void* data, void* source) { return onEvent(type, data, source); }

  // IApplication
  void setModule(AppModule* module) override { m_module = module; }
  int run() override;
  bool init() override;
  void shutdown(bool initSucceeded) override;
  // Asks QueryQuit first; the loop ends only when the quit is allowed.
  void quit() override;
  // Ends the loop without asking: for when there is nothing left to ask about, such as the main
  // window having been destroyed already.
  void quitNow();
  void post(Callable callable) override;
  void setTimerGranularity(int milliseconds) override;
  int getTimerGranularity() override;
  TimerId startTimer(TimerId& id, int64_t delayMicroseconds, Callable callable) override;
  void stopTimer(TimerId id) override;

  void setApplicationName(const char* name) { m_name = name ? name : ""; }
  const std::string& name() const { return m_name; }
  AppModule* module() const { return m_module; }

  WindowBase* mainWindow() const { return m_mainWindow; }
  void setMainWindow(WindowBase* window) { m_mainWindow = window; }
  bool quitRequested() const { return m_quitRequested; }
  // The last run ended because the display connection was lost.
  bool displayLost() const { return m_displayLost; }

  EventTimerManager& eventTimers() { return m_eventTimers; }
  // Starts drags and reads drag data for widgets; made with the application.
  IDragDropDelegate& dragDropDelegate() { return *m_dragDropDelegate; }

  // The menu bar a standalone window receives when it is created; none unless a program sets one.
  const std::shared_ptr<HMenuBar>& menuBar() const { return m_menuBar; }
  void setMenuBar(std::shared_ptr<HMenuBar> menuBar) { m_menuBar = std::move(menuBar); }
  // The accelerator table, empty until a program fills it.
  AcceleratorManagerImplMap& accelerators() { return *m_accelerators; }

  const std::vector<Screen>& screens() const { return m_screens; }
  const Rect& screensUnion() const { return m_screensUnion; }
  // The screen holding the point, or an entry whose valid flag is false.
  Screen screenAt(int32_t x, int32_t y) const;
  // Rebuilds the screen list and sends DisplayChanged.
  void displayChanged();

  // True when another instance runs: the argument after the program name, if any, is handed to
  // it (OpenFile for an existing path, else OpenUrl), and the other instance brings its main
  // window to the front. The first instance starts listening and answers false. With no argument
  // and mode 1 the answer is false even when another instance runs.
  bool activateRunningInstance(const std::string& instanceName, int mode);
  // Whether the running instance took the last hand-over (false when it did not answer).
  bool handOverTaken() const { return m_handOverTaken; }

private:
  void buildScreens();
  // Serves what a second copy has sent on that connection.
  void serveInstanceHandOver(int peerFd);

  AppModule* m_module = nullptr;
  // Declared in this order so that destruction runs: the dispatcher (reset first), the event
  // timers, the accelerator table, the menu bar, the name.
  std::string m_name;
  std::shared_ptr<HMenuBar> m_menuBar;
  std::unique_ptr<AcceleratorManagerImplMap> m_accelerators = std::make_unique<AcceleratorManagerImplMap>();
  WindowBase* m_mainWindow = nullptr;
  std::atomic<bool> m_quitRequested{false};
  bool m_displayLost = false;
  EventTimerManager m_eventTimers;
  std::unique_ptr<IDragDropDelegate> m_dragDropDelegate;
  std::unique_ptr<ApplicationDispatcher> m_dispatcher;
  std::vector<Screen> m_screens;
  Rect m_screensUnion{0, 0, 1, 1};
  std::unique_ptr<DETAIL::InstanceChannel> m_instanceChannel;
  bool m_instanceChecked = false;
  bool m_firstInstance = true;
  bool m_handOverTaken = false;
};

} // namespace Kelo::Facet
