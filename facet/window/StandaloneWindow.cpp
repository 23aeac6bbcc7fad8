/*
 * Gives the application's top-level window its behaviour. On creation it registers itself as main
 * window and in a set of live windows. It turns a close request into the application's QueryQuit,
 * ends the program when destroyed and passes drag-and-drop events to the application. The
 * main-window operations post commands through that set, so a command queued for a window
 * destroyed meanwhile is dropped.
 */
#include "facet/window/StandaloneWindow.h"

#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"
#include "facet/window/NativeWindow.h"
#include "facet/window/WindowImpl.h"

#include <optional>
#include <set>

namespace Kelo::Facet {

namespace {
// Standalone windows alive now, so that a posted command never reaches a deleted one.
std::set<const WindowBase*>& liveWindows()
{
  static std::set<const WindowBase*> windows;
  return windows;
}
} // namespace

StandaloneWindow::~StandaloneWindow()
{
  // Removed first, so a command already posted for this window finds it gone.
  liveWindows().erase(this);
  if (Application* application = currentApplication(); application && application->mainWindow() == this)
    application->setMainWindow(nullptr);
}

bool StandaloneWindow::createStandalone(const WindowCreationParameters& parameters)
{
  const bool frameless = (parameters.options & WindowCreationParameters::eFrameless) != 0;
  if (!create(parameters, frameless ? eFramelessWindow : eNormalWindow))
    return false;
  // Registered only after successful creation; a window whose creation failed never receives
  // posted commands.
  liveWindows().insert(this);
  if (Application* application = currentApplication()) {
    application->setMainWindow(this);
    if (application->menuBar())
      setMenuBar(application->menuBar());
  }
  return true;
}

bool StandaloneWindow::onEvent(uint32_t type, void* data, void* /*source*/)
{
  Application* application = currentApplication();
  // Keeps the platform object alive for the whole event, so a handler that destroys the window
  // cannot delete it under this call.
  std::optional<DETAIL::WindowImpl::BusyScope> busy;
  if (impl())
    busy.emplace(impl());
  if (type == EventType::WindowDestroyed) {
    // The window is gone (its close was allowed, or the display went away): nothing is left to
    // ask, and a quit command could no longer reach it.
    if (application && !application->quitRequested())
      application->quitNow();
    return true;
  }
  if (type == EventType::WindowCloseRequest) {
    tQueryQuitData query;
    if (application)
      application->dispatchEvent(EventType::QueryQuit, &query, this);
    // Whatever the QueryQuit handlers left in allow decides the close; without an application the
    // default of tQueryQuitData stands.
    static_cast<tCloseRequestData*>(data)->allow = query.allow;
    return true;
  }
  if (type >= EventType::DragDropFirst && type <= EventType::DragDropLast)
    return application && application->dispatchEvent(type, data, this);
  return false;
}

namespace DETAIL {

void installMainWindowOperations()
{
  tMainWindowOperations operations;
  operations.postCommand = [](WindowBase* window, uint32_t command) {
    Application* application = currentApplication();
    if (!application)
      return;
    application->post([window, command] {
      // Only windows created through createStandalone are in the set, so commands for any other
      // window are dropped as well.
      if (liveWindows().count(window) == 0 || !window->impl())
        return;
      tCommandData data{command};
      window->impl()->sendEvent(EventType::Command, &data, true);
    });
  };
  operations.destroy = [](WindowBase* window) { window->destroy(); };
  setMainWindowOperations(operations);
}

} // namespace DETAIL
} // namespace Kelo::Facet
