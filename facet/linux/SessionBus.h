#pragma once
// One private connection to the user's D-Bus session bus (sd-bus), driven by bounded waits:
// messages are handled only inside runUntil, which also gives the display its turn, so a
// program keeps painting while it waits for another process on the bus.

#include <chrono>
#include <functional>
#include <string>

struct sd_bus;

namespace Kelo::Facet::DETAIL {

// What runUntil does between bus messages: `pump` handles display events already received, and
// `fd` (the display connection, -1 for none) wakes the wait when more arrive.
struct tBusWaitHooks {
  std::function<void()> pump;
  int fd = -1;
};

class SessionBus {
public:
  using Clock = std::chrono::steady_clock;

  SessionBus() = default;
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // Connects and says hello. `address` empty: the user's session bus (DBUS_SESSION_BUS_ADDRESS,
  // else "bus" in the runtime folder). False when there is no bus or it did not greet back
  // before the deadline.
  bool connect(const std::string& address, Clock::time_point deadline, const tBusWaitHooks& hooks);
  sd_bus* get() const { return m_bus; }
  // The connection's unique name (":1.42"); empty before connect succeeded.
  std::string uniqueName() const;

  // Handles bus messages (their callbacks run here) and the hooks until `done` answers true
  // (answers true), the deadline passes or the connection breaks (answers false).
  bool runUntil(const std::function<bool()>& done, Clock::time_point deadline, const tBusWaitHooks& hooks);

private:
  sd_bus* m_bus = nullptr;
};

} // namespace Kelo::Facet::DETAIL
