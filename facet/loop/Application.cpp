/*
 * Quitting goes through a Command event carrying QuitCommand. That event first sends QueryQuit
 * and, when the quit is allowed, destroys the main window, sets the quit flag and wakes the
 * dispatcher. Work from other threads and one-shot timers go through the dispatcher. The screen
 * list is rebuilt from the platform at init and on each display change. A second copy finds the
 * first through an instance channel and hands its first argument over.
 */
#include "facet/loop/Application.h"

#include "facet/Platform.h"
#include "facet/dragdrop/WindowingDragDropDelegate.h"
#include "facet/linux/EventTimerLoopBridge.h"
#include "facet/linux/InstanceChannel.h"
#include "facet/loop/EventTypes.h"
#include "facet/window/WindowBase.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace Kelo::Facet {

namespace DETAIL {
namespace {
// Filled by the windows module; either pointer may stay null, and each use checks it.
tMainWindowOperations mainWindowOperations;
}
void setMainWindowOperations(const tMainWindowOperations& operations)
{
  mainWindowOperations = operations;
}
} // namespace DETAIL

namespace {
// The process's arguments as the kernel holds them, like the command line a copy was started with.
std::vector<std::string> commandLineArguments()
{
  std::vector<std::string> arguments;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string argument;
  // Each argument ends with a NUL, so no empty entry follows the last one; when the file cannot be
  // read the list stays empty.
  while (std::getline(in, argument, '\0'))
    arguments.push_back(argument);
  return arguments;
}

bool isUrl(const std::string& text)
{
  static const std::regex pattern("^(([^:\\/?#]+):)?(//([^\\/?#]*))?([^?#]*)(\\?([^#]*))?(#(.*))?",
                                  std::regex::ECMAScript);
  return std::regex_search(text, pattern);
}

bool existsOnDisk(const std::string& path)
{
  std::error_code error;
  // The error_code overload reports a failure as false instead of throwing.
  return !path.empty() && std::filesystem::exists(path, error);
}
} // namespace

Application::Application()
    : m_dragDropDelegate(std::make_unique<WindowingDragDropDelegate>()),
      m_dispatcher(std::make_unique<ApplicationDispatcher>())
{
  m_eventTimers.setBridge(std::make_unique<DETAIL::EventTimerLoopBridge>(m_eventTimers));
}

Application::~Application()
{
  // The instance channel and the dispatcher are released explicitly, before any other member is
  // destroyed.
  m_instanceChannel.reset();
  m_dispatcher.reset();
}

bool Application::sendEvent(uint32_t type, void* data, void* /*source*/)
{
  return dispatchEvent(type, data, m_mainWindow);
}

bool Application::onEvent(uint32_t type, void* data, void* /*source*/)
{
  // Only the quit command is handled here; every other event stays unconsumed.
  if (type != EventType::Command || data == nullptr || static_cast<tCommandData*>(data)->command != QuitCommand)
    return false;
  tQueryQuitData query;
  sendEvent(EventType::QueryQuit, &query, m_mainWindow);
  // A refused quit still counts as consumed (true), and the main window stays.
  if (query.allow) {
    if (m_mainWindow && DETAIL::mainWindowOperations.destroy)
      DETAIL::mainWindowOperations.destroy(m_mainWindow);
    m_mainWindow = nullptr;
    m_quitRequested = true;
    m_dispatcher->wake();
  }
  return true;
}

bool Application::init()
{
  buildScreens();
  if (DETAIL::IPlatform* platform = DETAIL::platform())
    platform->setDisplayChangedHandler([this] { displayChanged(); });
  return true;
}

void Application::shutdown(bool /*initSucceeded*/)
{
  if (DETAIL::IPlatform* platform = DETAIL::platform())
    platform->setDisplayChangedHandler({});
  m_screens.clear();
}

void Application::quit()
{
  // Quitting always asks QueryQuit first (the quit command's handling), so an application can
  // refuse; the loop ends only once the command found the quit allowed.
  if (m_mainWindow && DETAIL::mainWindowOperations.postCommand) {
    DETAIL::mainWindowOperations.postCommand(m_mainWindow, QuitCommand);
    return;
  }
  // Without a main window or an installed postCommand, the same Command is dispatched later from
  // the loop through the posting service.
  post([this] {
    tCommandData command{QuitCommand};
    dispatchEvent(EventType::Command, &command, m_mainWindow);
  });
}

void Application::quitNow()
{
  m_quitRequested = true;
  // Without a message to dispatch the loop would not see the flag until something happened.
  m_dispatcher->wake();
}

void Application::post(Callable callable)
{
  m_dispatcher->post(std::move(callable));
}

void Application::setTimerGranularity(int milliseconds)
{
  // Zero leaves the period as it is. setPeriod also refuses, unreported here, while any event
  // timer exists or for a negative value.
  if (milliseconds != 0)
    m_eventTimers.setPeriod(milliseconds);
}

int Application::getTimerGranularity()
{
  return m_eventTimers.period();
}

IApplication::TimerId Application::startTimer(TimerId& id, int64_t delayMicroseconds, Callable callable)
{
  return m_dispatcher->startTimer(id, delayMicroseconds, std::move(callable));
}

void Application::stopTimer(TimerId id)
{
  m_dispatcher->stopTimer(id);
}

void Application::buildScreens()
{
  std::vector<DETAIL::tMonitor> monitors;
  DETAIL::tDesktop desktop;
  if (DETAIL::IPlatform* platform = DETAIL::platform()) {
    monitors = platform->monitors();
    // The desktop is asked for only when the platform reports no monitors; with no platform both
    // stay empty.
    if (monitors.empty())
      desktop = platform->desktop();
  }
  DETAIL::buildScreenList(monitors, desktop, m_screens, m_screensUnion);
}

void Application::displayChanged()
{
  buildScreens();
  sendEvent(EventType::DisplayChanged, nullptr, m_mainWindow);
}

Screen Application::screenAt(int32_t x, int32_t y) const
{
  for (const auto& screen : m_screens) {
    const Rect& r = screen.monitor;
    // Bounds are half-open: with a monitor spanning 0..1920, x 1920 is not on it. The first match
    // in list order wins.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
      return screen;
  }
  return {};
}

bool Application::activateRunningInstance(const std::string& instanceName, int mode)
{
  // The check runs once per object; later calls reuse the first answer and the same channel.
  if (!m_instanceChecked) {
    m_instanceChecked = true;
    const auto path = DETAIL::InstanceChannel::socketPath(instanceName);
    auto channel = std::make_unique<DETAIL::InstanceChannel>();
    // A connection means a listener exists, so another copy runs; otherwise this copy becomes the
    // listener.
    if (channel->connect(path)) {
      m_firstInstance = false;
    } else {
      m_firstInstance = true;
      if (!channel->listen(path))
        channel.reset(); // cannot serve hand-overs, but this copy still runs
    }
    m_instanceChannel = std::move(channel);
  }
  if (m_firstInstance)
    return false;

  const auto arguments = commandLineArguments();
  // In mode 1 with no argument beyond the program name, the running copy is left alone.
  if (arguments.size() < 2 && mode == 1)
    return false;
  if (m_instanceChannel) {
    // Kind 0 with empty text goes out when there is no argument or it matches neither test below;
    // it only asks the running copy to come forward.
    uint32_t kind = 0;
    std::string text;
    if (arguments.size() >= 2) {
      const std::string& argument = arguments[1];
      if (existsOnDisk(argument)) {
        // The first copy runs in another folder: hand over the absolute path.
        kind = EventType::OpenFile;
        std::error_code error;
        text = std::filesystem::absolute(argument, error).string();
      } else if (isUrl(argument)) {
        kind = EventType::OpenUrl;
        text = argument;
      }
    }
    m_handOverTaken = m_instanceChannel->handOver(kind, text);
  }
  return true;
}

void Application::serveInstanceHandOver(int peerFd)
{
  if (!m_instanceChannel)
    return;
  m_instanceChannel->servePeer(peerFd, [this](uint32_t kind, const std::string& text) {
    // The user started the program again: show the copy that runs. Only this process can raise
    // its own window reliably; a second copy does not know it.
    bool shown = false;
    if (m_mainWindow) {
      m_mainWindow->raise();
      m_mainWindow->focus();
      shown = true;
    }
    if (kind == EventType::OpenFile && existsOnDisk(text)) {
      tOpenFileData data{text.c_str()};
      return sendEvent(EventType::OpenFile, &data, m_mainWindow);
    }
    if (kind == EventType::OpenUrl && !text.empty() && isUrl(text))
      return sendEvent(EventType::OpenUrl, const_cast<char*>(text.c_str()), m_mainWindow);
    // With kind 0 the hand-over counts as taken only when a main window was raised. OpenFile for a
    // path that no longer exists also ends here.
    return shown && kind == 0;
  });
}

} // namespace Kelo::Facet
