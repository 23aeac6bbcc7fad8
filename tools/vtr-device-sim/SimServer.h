#pragma once
// The simulated controllers of one process on the sim bus, served by one thread. vtr-device-sim
// runs one; tests run one in-process and read its request logs and event lines.
//
// The serving thread sleeps in epoll until a socket has something to read, a unit's timer is
// due, or another thread wakes it; idle connections cost nothing. What it logs is bounded: the
// latest event lines and request records are kept in memory (see kKeptEvents, kKeptRequests and
// UnitConfig::requestLogLimit), and a log sink, when set, sees every line as it happens. Request
// records become text only when a sink is set or someone reads them.

#include "tools/vtr-device-sim/SimUnit.h"
#include "tools/vtr-device-sim/UnitConfig.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kelo::DeviceSim {

class SimServer {
public:
  // Event lines other than requests kept in memory, and request records kept for events().
  static constexpr size_t kKeptEvents = 4096;
  static constexpr size_t kKeptRequests = 8192;

  // An empty folder means the default bus folder.
  explicit SimServer(std::filesystem::path busFolder = {});
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Prepares the bus folder, removes sockets left by simulators that were killed, and starts
  // serving. False with a reason.
  bool start(std::string& error);
  // Unplugs every unit and stops serving.
  void stop();

  // Plugs a new unit into the bus; returns its index.
  size_t addUnit(const UnitConfig& config);
  // Pulls a unit's cable: it leaves the bus and does not come back.
  void pullUnit(size_t unit);

  // Returns once the serving thread has run a full turn after this call: timers due by the
  // clock's current time have fired (units that were to come back are on the bus), and image
  // checks under way have ended and been taken into account. Waits at most two seconds.
  void synchronize();

  // Each event line ("t=<ms> unit=<serial> event=...") as it happens, on the serving thread;
  // without `requests`, every line but the one per DFU request (none of those is then formatted).
  void setLogSink(std::function<void(const std::string&)> sink, bool requests = true);
  // The kept event lines, oldest first.
  std::vector<std::string> events();
  // Waits (real time, at most `limit`) until a kept event line containing `text` has been logged.
  bool waitForEvent(const std::string& text, std::chrono::milliseconds limit);

  // Ends the unit's injected faults (tests: the cause went away before the next run).
  void clearFaults(size_t unit);
  std::vector<tRequestRecord> requestLog(size_t unit);
  tUnitStatus unitStatus(size_t unit);
  const std::filesystem::path& busFolder() const { return m_folder; }

private:
  // One kept log entry: a line, or a request record made into a line when read.
  struct tEntry {
    uint64_t order = 0;
    int64_t ms = 0;
    size_t unit = 0;
    std::string line;       // events other than requests
    tRequestRecord request; // requests
  };

  void removeStaleSockets();
  // Gives a unit without a port the lowest "1-N" that no unit on the bus uses; m_mutex held.
  void choosePort(SimUnit& unit);
  void run();
  void turn(int timeoutMs);
  void wake();
  void watch(size_t unit, int fd);
  void unwatch(int fd);
  void log(const std::string& line);
  void logRequest(size_t unit, const tRequestRecord& record);
  std::string requestLine(const tEntry& entry) const;
  int64_t elapsedMs() const;
  bool checksRunning() const;

  std::filesystem::path m_folder;
  int m_wake = -1;
  int m_epoll = -1;
  std::thread m_thread;
  bool m_running = false;

  std::mutex m_mutex; // guards everything below
  std::condition_variable m_changed;
  bool m_stopping = false;
  uint64_t m_syncRequested = 0;
  uint64_t m_syncServed = 0;
  std::vector<std::unique_ptr<SimUnit>> m_units;
  uint64_t m_nextOrder = 0;
  std::deque<tEntry> m_events;   // at most kKeptEvents
  std::deque<tEntry> m_requests; // at most kKeptRequests
  std::function<void(const std::string&)> m_sink;
  bool m_sinkRequests = true;
  Orbis::IClock::time_point m_started;
};

} // namespace Kelo::DeviceSim
