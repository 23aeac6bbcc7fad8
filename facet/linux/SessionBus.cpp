#include "facet/linux/SessionBus.h"

#include <systemd/sd-bus.h>

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

namespace Kelo::Facet::DETAIL {

namespace {
// The display gets a turn at least this often, for events Xlib queued without the socket waking.
constexpr int kPumpIntervalMilliseconds = 100;
// Messages handled in a row before the display gets its turn.
constexpr int kMessagesPerTurn = 64;

uint64_t monotonicMicroseconds()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}
} // namespace

SessionBus::~SessionBus()
{
  if (m_bus)
    sd_bus_close_unref(m_bus);
}

bool SessionBus::connect(const std::string& address, Clock::time_point deadline, const tBusWaitHooks& hooks)
{
  if (m_bus)
    return false;
  int result = 0;
  if (address.empty()) {
    result = sd_bus_open_user(&m_bus);
  } else {
    result = sd_bus_new(&m_bus);
    if (result >= 0)
      result = sd_bus_set_address(m_bus, address.c_str());
    if (result >= 0)
      result = sd_bus_set_bus_client(m_bus, 1);
    if (result >= 0)
      result = sd_bus_start(m_bus);
  }
  if (result < 0) {
    if (m_bus)
      m_bus = sd_bus_close_unref(m_bus);
    return false;
  }
  // The hello's reply names us; asking for the name before it arrives would wait without our limit.
  return runUntil([this] { return sd_bus_is_ready(m_bus) > 0; }, deadline, hooks);
}

std::string SessionBus::uniqueName() const
{
  const char* name = nullptr;
  if (!m_bus || sd_bus_is_ready(m_bus) <= 0 || sd_bus_get_unique_name(m_bus, &name) < 0 || !name)
    return {};
  return name;
}

bool SessionBus::runUntil(const std::function<bool()>& done, Clock::time_point deadline, const tBusWaitHooks& hooks)
{
  if (!m_bus)
    return false;
  for (;;) {
    for (int handled = 0; handled < kMessagesPerTurn; ++handled) {
      const int result = sd_bus_process(m_bus, nullptr);
      if (done())
        return true;
      if (result < 0)
        return false; // the connection broke
      if (result == 0)
        break;
    }
    if (hooks.pump) {
      hooks.pump();
      if (done())
        return true;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline)
      return false;
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    if (hooks.pump)
      wait = std::min<decltype(wait)>(wait, kPumpIntervalMilliseconds);
    uint64_t busDeadline = UINT64_MAX; // absolute, CLOCK_MONOTONIC: sd-bus's own time-outs
    if (sd_bus_get_timeout(m_bus, &busDeadline) >= 0 && busDeadline != UINT64_MAX) {
      const uint64_t current = monotonicMicroseconds();
      const uint64_t until = busDeadline > current ? (busDeadline - current + 999) / 1000 : 0;
      wait = std::min<decltype(wait)>(wait, decltype(wait)(until));
    }
    const int events = sd_bus_get_events(m_bus);
    pollfd descriptors[2] = {{sd_bus_get_fd(m_bus), short(events < 0 ? POLLIN : events), 0}, {hooks.fd, POLLIN, 0}};
    ::poll(descriptors, hooks.fd >= 0 ? 2 : 1, int(wait));
  }
}

} // namespace Kelo::Facet::DETAIL
