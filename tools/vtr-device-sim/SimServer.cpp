#include "tools/vtr-device-sim/SimServer.h"

#include "driver/ErrorCodes.h"
#include "driver/sim/SimBusFolder.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Kelo::DeviceSim {

namespace {

// The longest the serving thread sleeps: a clock installed by a test moves without telling it.
constexpr int kLongestTurnMs = 20;

} // namespace

SimServer::SimServer(std::filesystem::path busFolder)
  : m_folder(busFolder.empty() ? Driver::SimBus::folder() : std::move(busFolder)),
    m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_started(Orbis::Clock::now())
{
}

SimServer::~SimServer()
{
  stop();
  if (m_wake >= 0)
    close(m_wake);
}

bool SimServer::start(std::string& error)
{
  if (m_running)
    return true;
  if (!Driver::SimBus::prepare(m_folder, true, error))
    return false;
  if (m_wake < 0) {
    error = "cannot make an eventfd";
    return false;
  }
  removeStaleSockets();
  {
    std::lock_guard lock(m_mutex);
    m_stopping = false;
    for (auto& unit : m_units)
      if (unit->listeningSocket() < 0 && unit->status().socketName.empty())
        unit->plug(m_folder, Orbis::Clock::now());
  }
  m_running = true;
  m_thread = std::thread([this] { run(); });
  return true;
}

void SimServer::removeStaleSockets()
{
  // A simulator that was killed leaves its sockets behind; a visible name always listens while
  // its simulator runs, so a name nobody answers on is stale.
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(m_folder, error)) {
    const std::string name = item.path().filename().string();
    if (!Driver::SimBus::isDeviceName(name) || !item.is_socket(error))
      continue;
    uint32_t code = 0;
    const int socket = Driver::SimBus::connectDevice(m_folder, name, code, true);
    if (socket >= 0)
      close(socket);
    else if (code == Driver::kErrorFileNotFound)
      std::filesystem::remove(item.path(), error);
  }
}

void SimServer::stop()
{
  if (m_running) {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] auto written = write(m_wake, &one, sizeof one);
    m_thread.join();
    m_running = false;
  }
  std::lock_guard lock(m_mutex);
  for (auto& unit : m_units)
    unit->unplug("stop");
}

size_t SimServer::addUnit(const UnitConfig& config)
{
  std::lock_guard lock(m_mutex);
  const std::string tag = std::to_string(getpid()) + "-" + std::to_string(m_units.size());
  m_units.push_back(std::make_unique<SimUnit>(config, tag, [this](const std::string& line) { log(line); }));
  if (m_running)
    m_units.back()->plug(m_folder, Orbis::Clock::now());
  const uint64_t one = 1;
  [[maybe_unused]] auto written = write(m_wake, &one, sizeof one);
  return m_units.size() - 1;
}

void SimServer::pullUnit(size_t unit)
{
  std::lock_guard lock(m_mutex);
  if (unit < m_units.size())
    m_units[unit]->pull();
}

void SimServer::log(const std::string& line)
{
  // Called with m_mutex held, from the serving thread or from addUnit/stop.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Orbis::Clock::now() - m_started).count();
  std::string text = "t=" + std::to_string(ms) + " " + line;
  if (m_sink)
    m_sink(text);
  m_events.push_back(std::move(text));
  m_changed.notify_all();
}

void SimServer::setLogSink(std::function<void(const std::string&)> sink)
{
  std::lock_guard lock(m_mutex);
  m_sink = std::move(sink);
}

std::vector<std::string> SimServer::events()
{
  std::lock_guard lock(m_mutex);
  return m_events;
}

bool SimServer::waitForEvent(const std::string& text, std::chrono::milliseconds limit)
{
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [&] {
    for (const auto& line : m_events)
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  });
}

std::vector<tRequestRecord> SimServer::requestLog(size_t unit)
{
  std::lock_guard lock(m_mutex);
  return unit < m_units.size() ? m_units[unit]->requestLog() : std::vector<tRequestRecord>{};
}

tUnitStatus SimServer::unitStatus(size_t unit)
{
  std::lock_guard lock(m_mutex);
  return unit < m_units.size() ? m_units[unit]->status() : tUnitStatus{};
}

void SimServer::synchronize()
{
  std::unique_lock lock(m_mutex);
  if (!m_running) {
    const auto now = Orbis::Clock::now();
    for (auto& unit : m_units)
      unit->tick(now);
    return;
  }
  const uint64_t ticket = ++m_syncRequested;
  const uint64_t one = 1;
  [[maybe_unused]] auto written = write(m_wake, &one, sizeof one);
  m_changed.wait_for(lock, std::chrono::seconds(2), [&] { return m_syncServed >= ticket; });
}

void SimServer::run()
{
  for (;;) {
    int timeoutMs = kLongestTurnMs;
    {
      std::lock_guard lock(m_mutex);
      if (m_stopping)
        return;
      const auto now = Orbis::Clock::now();
      for (auto& unit : m_units)
        if (auto deadline = unit->nextDeadline()) {
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
          timeoutMs = static_cast<int>(std::clamp<int64_t>(left, 0, timeoutMs));
        }
    }
    turn(timeoutMs);
  }
}

void SimServer::turn(int timeoutMs)
{
  std::vector<pollfd> fds{{m_wake, POLLIN, 0}};
  std::vector<std::pair<size_t, int>> owners{{SIZE_MAX, -1}};
  uint64_t serving = 0;
  {
    std::lock_guard lock(m_mutex);
    serving = m_syncRequested;
    // The wake-up of this request may have been consumed by the previous turn.
    if (serving > m_syncServed)
      timeoutMs = 0;
    for (size_t index = 0; index < m_units.size(); ++index) {
      const auto& unit = m_units[index];
      if (unit->listeningSocket() >= 0) {
        fds.push_back({unit->listeningSocket(), POLLIN, 0});
        owners.emplace_back(index, -1);
      }
      for (int connection : unit->connections()) {
        fds.push_back({connection, POLLIN, 0});
        owners.emplace_back(index, connection);
      }
    }
  }
  poll(fds.data(), fds.size(), timeoutMs);

  std::lock_guard lock(m_mutex);
  if (fds[0].revents & POLLIN) {
    uint64_t count = 0;
    [[maybe_unused]] auto read = ::read(m_wake, &count, sizeof count);
  }
  for (size_t at = 1; at < fds.size(); ++at) {
    if (!(fds[at].revents & (POLLIN | POLLHUP | POLLERR)))
      continue;
    auto& unit = *m_units[owners[at].first];
    const int connection = owners[at].second;
    if (connection < 0) {
      if (unit.listeningSocket() == fds[at].fd)
        unit.accept();
    } else if (std::find(unit.connections().begin(), unit.connections().end(), connection) != unit.connections().end()) {
      // Still open: an earlier message of this turn may have made the unit leave the bus.
      unit.serve(connection, Orbis::Clock::now());
    }
  }
  const auto now = Orbis::Clock::now();
  for (auto& unit : m_units)
    unit->tick(now);
  m_syncServed = std::max(m_syncServed, serving);
  m_changed.notify_all();
}

} // namespace Kelo::DeviceSim
