#pragma once
// The simulated controllers of one process on the sim bus, served by one thread. vtr-device-sim
// runs one; tests run one in-process and read its request logs and event lines.

#include "tools/vtr-device-sim/SimUnit.h"
#include "tools/vtr-device-sim/UnitConfig.h"

#include <condition_variable>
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
  // clock's current time have fired (units that were to come back are on the bus). Waits at most
  // two seconds.
  void synchronize();

  // Each event line ("t=<ms> unit=<serial> event=...") as it happens, on the serving thread.
  void setLogSink(std::function<void(const std::string&)> sink);
  std::vector<std::string> events();
  // Waits (real time, at most `limit`) until an event line containing `text` has been logged.
  bool waitForEvent(const std::string& text, std::chrono::milliseconds limit);

  std::vector<tRequestRecord> requestLog(size_t unit);
  tUnitStatus unitStatus(size_t unit);
  const std::filesystem::path& busFolder() const { return m_folder; }

private:
  void removeStaleSockets();
  void run();
  void turn(int timeoutMs);
  void log(const std::string& line);

  std::filesystem::path m_folder;
  int m_wake = -1;
  std::thread m_thread;
  bool m_running = false;

  std::mutex m_mutex; // guards everything below
  std::condition_variable m_changed;
  bool m_stopping = false;
  uint64_t m_syncRequested = 0;
  uint64_t m_syncServed = 0;
  std::vector<std::unique_ptr<SimUnit>> m_units;
  std::vector<std::string> m_events;
  std::function<void(const std::string&)> m_sink;
  Orbis::IClock::time_point m_started;
};

} // namespace Kelo::DeviceSim
