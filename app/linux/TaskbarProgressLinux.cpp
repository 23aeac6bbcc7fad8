#include "app/desktop/TaskbarProgress.h"

#include "orbis/Diagnostics.h"

#include <systemd/sd-bus.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace Kelo {

namespace {
// How long a call may wait for the bus to take its messages. They are small, so the socket takes
// them at once; only a fresh connection's greeting takes round trips, and what it holds up goes
// out on a later call.
constexpr uint64_t kFlushBoundMicroseconds = 20'000;
// A bus that has not taken this many messages is stuck.
constexpr uint64_t kMostUnsent = 8;
// Closing drops what is unsent, and the last message takes the bar away: worth a longer wait.
constexpr uint64_t kClosingFlushBoundMicroseconds = 250'000;
// Docks that draw the bar listen for this signal from any sender; the path is not looked at.
constexpr const char* kObjectPath = "/com/kelo/updater/LauncherEntry";
constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

// Set once a connection or a send failed: the desktop has no session bus worth trying again.
std::atomic<bool> s_givenUp{false};

void giveUp(const char* step, int result)
{
  if (!s_givenUp.exchange(true))
    Orbis::trace("+Kelo.Desktop",
                 std::string("no taskbar progress: ") + step + " failed (" + std::strerror(-result) + ")");
}

uint64_t monotonicMicroseconds()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1'000'000u + uint64_t(now.tv_nsec) / 1'000u;
}

// sd_bus_flush would wait without a limit. Handling the connection also completes the connect
// and the greeting, which a fresh connection still has in progress. The number of messages still
// unsent when the bound passed, or a negative error.
int flushWithin(sd_bus* bus, uint64_t boundMicroseconds)
{
  const uint64_t deadline = monotonicMicroseconds() + boundMicroseconds;
  for (;;) {
    uint64_t unsent = 0;
    int result = sd_bus_get_n_queued_write(bus, &unsent);
    if (result < 0)
      return result;
    const uint64_t now = monotonicMicroseconds();
    if (unsent == 0 || now >= deadline)
      return int(std::min<uint64_t>(unsent, INT32_MAX));
    result = sd_bus_process(bus, nullptr);
    if (result < 0)
      return result;
    if (result == 0)
      result = sd_bus_wait(bus, deadline - now);
    if (result < 0)
      return result;
  }
}
} // namespace

class TaskbarProgress::OSImpl {
public:
  explicit OSImpl(std::string desktopFileId) : m_entry("application://" + std::move(desktopFileId)) {}
  ~OSImpl()
  {
    if (m_bus) {
      flushWithin(m_bus, kClosingFlushBoundMicroseconds);
      sd_bus_close_unref(m_bus);
    }
  }

  // Sends the entry's new state: the bar at `fraction`, or no bar.
  void update(std::optional<double> fraction)
  {
    if (!connected())
      return;
    sd_bus_message* signal = nullptr;
    int result = sd_bus_message_new_signal(m_bus, &signal, kObjectPath, kInterface, "Update");
    if (result >= 0) {
      if (fraction)
        result = sd_bus_message_append(signal, "sa{sv}", m_entry.c_str(), 2, "progress", "d", *fraction,
                                       "progress-visible", "b", 1);
      else
        result = sd_bus_message_append(signal, "sa{sv}", m_entry.c_str(), 1, "progress-visible", "b", 0);
    }
    if (result >= 0)
      result = sd_bus_send(m_bus, signal, nullptr);
    sd_bus_message_unref(signal);
    if (result >= 0)
      result = flushWithin(m_bus, kFlushBoundMicroseconds);
    if (result > int(kMostUnsent))
      result = -ETIMEDOUT;
    if (result < 0) {
      giveUp("sending", result);
      m_bus = sd_bus_close_unref(m_bus);
      return;
    }
    m_shown = fraction.has_value();
  }

  bool shown() const { return m_shown; }

private:
  bool connected()
  {
    if (m_bus)
      return true;
    if (s_givenUp)
      return false;
    // Connecting to a local socket does not wait for the bus; the greeting completes while the
    // first message is flushed.
    const int result = sd_bus_open_user(&m_bus);
    if (result < 0) {
      m_bus = nullptr;
      giveUp("connecting to the session bus", result);
      return false;
    }
    return true;
  }

  std::string m_entry;
  sd_bus* m_bus = nullptr;
  bool m_shown = false;
};

TaskbarProgress::TaskbarProgress(std::string desktopFileId) : m_impl(std::make_unique<OSImpl>(std::move(desktopFileId)))
{
}

TaskbarProgress::~TaskbarProgress()
{
  if (m_impl->shown())
    clear();
}

void TaskbarProgress::show(double fraction)
{
  // NaN would show as a full or empty bar depending on the dock; an empty one is the safe guess.
  m_impl->update(std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0));
}

void TaskbarProgress::clear()
{
  m_impl->update(std::nullopt);
}

} // namespace Kelo
