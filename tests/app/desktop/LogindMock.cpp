/*
 * Runs python3-dbusmock's logind template on a private bus and points this process's system bus
 * address at it. It answers two questions for the sleep lock tests: how many Inhibit calls
 * arrived, read from the mock's log file, and which locks are held, asked by a ListInhibitors call
 * over the test's connection. start must succeed first, since the log path and the connection both
 * come from the bus.
 */
#include "LogindMock.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace Kelo::Testing {

bool LogindMock::start()
{
  // The bus must run before the mock, which needs its address; the log goes into the bus's folder,
  // where inhibitCalls reads it.
  if (!m_bus.start() ||
      !m_bus.startMock({"--template", "logind", "--system", "--logfile", logFile()}, "org.freedesktop.login1"))
    return false;
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().c_str(), 1);
  return true;
}

int LogindMock::inhibitCalls() const
{
  // The mock logs one line per call, the method's name second.
  std::ifstream log(logFile());
  int calls = 0;
  for (std::string line; std::getline(log, line);) {
    std::istringstream words(line);
    std::string time, method;
    words >> time >> method;
    // The comparison adds 1 for each Inhibit line and 0 for any other.
    calls += method == "Inhibit";
  }
  return calls;
}

std::vector<tInhibitor> LogindMock::locks() const
{
  std::vector<tInhibitor> locks;
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(m_bus.client(), "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager", "ListInhibitors", nullptr, &reply, "") < 0) {
    ADD_FAILURE() << "ListInhibitors failed";
    return locks;
  }
  // Each entry also carries a user and a process number, which are read and dropped.
  if (sd_bus_message_enter_container(reply, 'a', "(ssssuu)") > 0) {
    const char *what, *who, *why, *mode;
    uint32_t user, process;
    while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &user, &process) > 0)
      locks.push_back({what, who, why, mode});
  }
  sd_bus_message_unref(reply);
  return locks;
}

std::vector<tInhibitor> LogindMock::locksOnceThereAre(size_t count) const
{
  std::vector<tInhibitor> found = locks();
  // At most 2000 tries 10 ms apart bound the wait near 20 seconds. The last list is returned even
  // if the count was never reached, so callers still check it.
  for (int attempt = 0; attempt < 2000 && found.size() != count; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    found = locks();
  }
  return found;
}

} // namespace Kelo::Testing
