/*
 * Runs simulated units on one background thread that waits on an epoll set for their sockets and
 * for an eventfd used to wake it. Each unit gets hooks that route its log lines, request records
 * and descriptor watches back to the server, and m_mutex guards the units and both logs. Each pass
 * of run() finds the time to the nearest unit deadline, then turn() waits on epoll, serves the
 * ready sockets and ticks every unit. synchronize() lets a caller wait until a full turn begun
 * after its call has ended and no image check runs, and waitForEvent() lets a caller wait for a
 * log line holding a given text.
 */
#include "tools/vtr-device-sim/SimServer.h"

#include "driver/ErrorCodes.h"
#include "driver/sim/SimBusFolder.h"

#include <algorithm>
#include <set>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Kelo::DeviceSim {

namespace {

// The epoll token of the wake-up descriptor; a unit's descriptors carry (unit + 1) << 32 | fd.
constexpr uint64_t kWakeToken = 0;
constexpr int kEventsPerTurn = 64;

} // namespace

// An empty folder means the default bus folder; if eventfd or epoll_create1 fails, the descriptor
// stays negative and start() refuses.
SimServer::SimServer(std::filesystem::path busFolder)
    : m_folder(busFolder.empty() ? Driver::SimBus::folder() : std::move(busFolder)),
      m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_epoll(epoll_create1(EPOLL_CLOEXEC)),
      m_started(Orbis::Clock::now())
{
  if (m_wake >= 0 && m_epoll >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeToken;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
  }
}

SimServer::~SimServer()
{
  stop();
  // The units first: their check threads wake this server when they end.
  m_units.clear();
  if (m_wake >= 0)
    close(m_wake);
  if (m_epoll >= 0)
    close(m_epoll);
}

void SimServer::wake()
{
  const uint64_t one = 1;
  // Adding one to the eventfd counter makes it readable; several wake-ups before a read merge into
  // one, which is enough because each turn looks at all the state again.
  [[maybe_unused]] auto written = write(m_wake, &one, sizeof one);
}

void SimServer::watch(size_t unit, int fd)
{
  epoll_event event{};
  event.events = EPOLLIN;
  // Example: unit 2 with descriptor 17 gives 3 << 32 | 17; the index is raised by one so that no
  // unit token equals kWakeToken.
  event.data.u64 = (static_cast<uint64_t>(unit) + 1) << 32 | static_cast<uint32_t>(fd);
  epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
}

void SimServer::unwatch(int fd)
{
  // Explicitly: a descriptor shared with a forked child would stay in the set after close().
  epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
}

bool SimServer::start(std::string& error)
{
  if (m_running)
    return true;
  // Stale sockets are removed before any unit is plugged, so their names do not count as used
  // ports in choosePort().
  if (!Driver::SimBus::prepare(m_folder, true, error))
    return false;
  if (m_wake < 0 || m_epoll < 0) {
    error = "cannot make an eventfd or an epoll set";
    return false;
  }
  removeStaleSockets();
  {
    std::lock_guard lock(m_mutex);
    m_stopping = false;
    for (auto& unit : m_units)
      if (unit->listeningSocket() < 0 && unit->status().socketName.empty()) {
        choosePort(*unit);
        unit->plug(m_folder, Orbis::Clock::now());
      }
  }
  m_running = true;
  // The thread is started last, after m_running is set and the units are plugged.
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
    // A name that accepts a connection is alive and kept; only kErrorFileNotFound removes it, so
    // any other failure leaves the socket in place.
    const int socket = Driver::SimBus::connectDevice(m_folder, name, code, true);
    if (socket >= 0)
      close(socket);
    else if (code == Driver::kErrorFileNotFound)
      std::filesystem::remove(item.path(), error);
  }
}

void SimServer::choosePort(SimUnit& unit)
{
  // A port path already set is kept.
  if (!unit.portPath().empty())
    return;
  // Other simulators on the bus show their ports in their socket names.
  std::set<std::string> used;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(m_folder, error))
    used.insert(Driver::SimBus::portPathOfDeviceName(item.path().filename().string()));
  for (const auto& other : m_units)
    used.insert(other->portPath());
  // Takes the lowest free path of the form 1-N; example: with 1-1 and 1-3 in use, the unit gets
  // 1-2.
  for (int port = 1;; ++port)
    if (const std::string path = "1-" + std::to_string(port); !used.contains(path))
      return unit.setPortPath(path);
}

void SimServer::stop()
{
  if (m_running) {
    {
      std::lock_guard lock(m_mutex);
      // m_stopping is set under the lock so run() sees it at the top of its next pass; the wake-up
      // cuts short an epoll wait that could otherwise last until a deadline or forever.
      m_stopping = true;
    }
    wake();
    m_thread.join();
    m_running = false;
  }
  std::lock_guard lock(m_mutex);
  // Units are unplugged even when the server never ran.
  for (auto& unit : m_units)
    unit->unplug("stop");
}

size_t SimServer::addUnit(const UnitConfig& config)
{
  std::lock_guard lock(m_mutex);
  const size_t index = m_units.size();
  // The tag joins the process id and the unit index, which sets this simulator's units apart from
  // those of other simulators on the bus.
  const std::string tag = std::to_string(getpid()) + "-" + std::to_string(index);
  tUnitHooks hooks;
  // All but `wake` run with m_mutex held, on the serving thread or in addUnit/stop.
  hooks.log = [this](const std::string& line) { log(line); };
  hooks.request = [this, index](const tRequestRecord& record) { logRequest(index, record); };
  hooks.watch = [this, index](int fd) { watch(index, fd); };
  hooks.unwatch = [this](int fd) { unwatch(fd); };
  hooks.wake = [this] { wake(); };
  // The returned index is the unit's position in m_units, which this code only appends to while
  // the server lives, so it stays valid for pullUnit, clearFaults and the other per-unit calls.
  m_units.push_back(std::make_unique<SimUnit>(config, tag, std::move(hooks)));
  if (m_running) {
    choosePort(*m_units.back());
    m_units.back()->plug(m_folder, Orbis::Clock::now());
  }
  // Wakes the serving thread so it takes the new unit's deadlines and descriptors into account.
  wake();
  return index;
}

int64_t SimServer::elapsedMs() const
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(Orbis::Clock::now() - m_started).count();
}

void SimServer::pullUnit(size_t unit)
{
  std::lock_guard lock(m_mutex);
  if (unit < m_units.size())
    m_units[unit]->pull();
}

void SimServer::log(const std::string& line)
{
  tEntry entry;
  // m_nextOrder is shared with logRequest, so events() can merge both logs in the order they
  // happened.
  entry.order = m_nextOrder++;
  entry.ms = elapsedMs();
  entry.line = "t=" + std::to_string(entry.ms) + " " + line;
  if (m_sink)
    m_sink(entry.line);
  m_events.push_back(std::move(entry));
  // Only the last kKeptEvents lines are kept; the oldest goes first.
  if (m_events.size() > kKeptEvents)
    m_events.pop_front();
  // Wakes waitForEvent callers; request records do not notify here and are seen at the next
  // notify, such as the one at the end of each turn.
  m_changed.notify_all();
}

void SimServer::logRequest(size_t unit, const tRequestRecord& record)
{
  tEntry entry;
  entry.order = m_nextOrder++;
  entry.ms = elapsedMs();
  entry.unit = unit;
  entry.request = record;
  // Request lines go to the sink only when setLogSink asked for them; otherwise they are formatted
  // only when read.
  if (m_sink && m_sinkRequests)
    m_sink(requestLine(entry));
  m_requests.push_back(std::move(entry));
  if (m_requests.size() > kKeptRequests)
    m_requests.pop_front();
}

std::string SimServer::requestLine(const tEntry& entry) const
{
  namespace Dfu = Driver::Dfu;
  using eOutcome = DfuStateMachine::eOutcome;
  const tRequestRecord& record = entry.request;
  std::string line = "t=" + std::to_string(entry.ms) + " unit=" + m_units[entry.unit]->config().serialNumber() +
                     " event=request request=" + Dfu::requestName(record.request);
  if (record.request == Dfu::eRequest::eDnload)
    line += " block=" + std::to_string(record.setup.wValue) + " length=" + std::to_string(record.setup.wLength);
  line += std::string(" before=") + Dfu::stateName(record.before) + " after=" + Dfu::stateName(record.after) +
          " outcome=" +
          (record.outcome == eOutcome::eAck     ? "ack"
           : record.outcome == eOutcome::eStall ? "stall"
                                                : "no-answer");
  // Status and poll timeout are shown only for acknowledged GETSTATUS requests.
  if (record.request == Dfu::eRequest::eGetStatus && record.outcome == eOutcome::eAck)
    line += " status=" + std::to_string(record.bStatus) + " poll=" + std::to_string(record.pollTimeout);
  if (record.early)
    line += " early=1";
  return line;
}

void SimServer::setLogSink(std::function<void(const std::string&)> sink, bool requests)
{
  std::lock_guard lock(m_mutex);
  m_sink = std::move(sink);
  m_sinkRequests = requests;
}

std::vector<std::string> SimServer::events()
{
  std::lock_guard lock(m_mutex);
  std::vector<std::string> lines;
  lines.reserve(m_events.size() + m_requests.size());
  auto event = m_events.begin();
  auto request = m_requests.begin();
  // Merges the two logs by order: an event line goes first when its order is lower, and once
  // either list runs out the rest of the other follows.
  while (event != m_events.end() || request != m_requests.end()) {
    if (request == m_requests.end() || (event != m_events.end() && event->order < request->order))
      lines.push_back((event++)->line);
    else
      lines.push_back(requestLine(*request++));
  }
  return lines;
}

bool SimServer::waitForEvent(const std::string& text, std::chrono::milliseconds limit)
{
  std::unique_lock lock(m_mutex);
  // Requests are made into lines only for a text that can be in one.
  const bool requests = text.find("event=") == std::string::npos || text.find("event=request") != std::string::npos;
  // Both hold m_nextOrder as of the last evaluation, so each wake-up only looks at entries logged
  // since.
  size_t eventsSeen = 0;
  uint64_t requestsSeenUpTo = 0;
  return m_changed.wait_for(lock, limit, [&] {
    // Only entries not looked at yet; the oldest may have gone meanwhile.
    for (const auto& entry : m_events)
      if (entry.order >= eventsSeen && entry.line.find(text) != std::string::npos)
        return true;
    eventsSeen = m_nextOrder;
    if (requests) {
      for (const auto& entry : m_requests)
        if (entry.order >= requestsSeenUpTo && requestLine(entry).find(text) != std::string::npos)
          return true;
      requestsSeenUpTo = m_nextOrder;
    }
    return false;
  });
}

void SimServer::clearFaults(size_t unit)
{
  std::lock_guard lock(m_mutex);
  if (unit < m_units.size())
    m_units[unit]->clearFaults();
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
  wake();
  // Waits, at most two seconds, for a turn that read its ticket after this call and for all image
  // checks to end; a timeout returns without telling the caller.
  m_changed.wait_for(lock, std::chrono::seconds(2), [&] { return m_syncServed >= ticket && !checksRunning(); });
}

bool SimServer::checksRunning() const
{
  return std::any_of(m_units.begin(), m_units.end(), [](const auto& unit) { return unit->checkRunning(); });
}

void SimServer::run()
{
  for (;;) {
    int timeoutMs = -1; // nothing due: sleep until a descriptor or a wake-up says otherwise
    {
      std::lock_guard lock(m_mutex);
      if (m_stopping)
        return;
      // The wake-up of a synchronize() may have been consumed by the previous turn.
      if (m_syncRequested > m_syncServed)
        timeoutMs = 0;
      const auto now = Orbis::Clock::now();
      for (auto& unit : m_units)
        if (auto deadline = unit->nextDeadline()) {
          // Rounded up to whole milliseconds so the wait does not end just before a deadline and
          // spin; past deadlines give 0 and distant ones are capped at INT32_MAX.
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
          const int ms = static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
          timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
        }
    }
    // turn() is called after the lock's scope has ended because it waits on epoll and takes the
    // lock itself.
    turn(timeoutMs);
  }
}

void SimServer::turn(int timeoutMs)
{
  uint64_t serving = 0;
  {
    std::lock_guard lock(m_mutex);
    // The ticket is read before the wait, so a synchronize() counted here is served only by a turn
    // whose wait and ticks all come after its call.
    serving = m_syncRequested;
  }
  epoll_event ready[kEventsPerTurn];
  // A failed or interrupted wait gives -1; the loop below is then skipped and the units are still
  // ticked.
  const int count = epoll_wait(m_epoll, ready, kEventsPerTurn, timeoutMs);

  std::lock_guard lock(m_mutex);
  for (int at = 0; at < count; ++at) {
    const uint64_t token = ready[at].data.u64;
    if (token == kWakeToken) {
      uint64_t value = 0;
      // Reading the eventfd resets its counter so the next wait blocks again.
      [[maybe_unused]] auto read = ::read(m_wake, &value, sizeof value);
      continue;
    }
    const size_t index = static_cast<size_t>(token >> 32) - 1;
    const int fd = static_cast<int>(static_cast<uint32_t>(token));
    // A token of an unknown unit is ignored.
    if (index >= m_units.size())
      continue;
    auto& unit = *m_units[index];
    // Still open: an earlier message of this turn may have made the unit leave the bus.
    if (fd == unit.listeningSocket())
      unit.accept();
    else if (unit.hasConnection(fd))
      unit.serve(fd, Orbis::Clock::now());
  }
  // Every unit is ticked each turn, whatever ended the wait, so timed states move on even without
  // traffic.
  const auto now = Orbis::Clock::now();
  for (auto& unit : m_units)
    unit->tick(now);
  // Marks all synchronize() tickets read before the wait as served, without ever lowering the
  // count, and wakes their callers and any waitForEvent callers.
  m_syncServed = std::max(m_syncServed, serving);
  m_changed.notify_all();
}

} // namespace Kelo::DeviceSim
