#include "app/desktop/SleepInhibitor.h"

#include "orbis/Diagnostics.h"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Kelo {

namespace {
// Bounds the greeting and the call each: logind answers at once, so a longer wait means a stuck
// bus, and the update must not wait on it.
constexpr uint64_t kReplyBoundMicroseconds = 2'000'000;
// What the lock holds back, and that it blocks rather than delays, in logind's words.
constexpr const char* kWhat = "sleep:shutdown:handle-lid-switch";
constexpr const char* kMode = "block";

std::atomic<bool> s_failureTraced{false};

// A missing lock is normal on a machine without logind; developers still want to know why.
void traceFailure(const std::string& why)
{
  if (!s_failureTraced.exchange(true))
    Orbis::trace("+Kelo.Desktop", "the machine may sleep during the update: " + why);
}

// What sd_bus_open_system does, with the time-out set before the greeting goes out: the greeting
// would otherwise get sd-bus's default of 25 seconds.
sd_bus* openSystemBus(int& result)
{
  sd_bus* bus = nullptr;
  result = sd_bus_new(&bus);
  if (result < 0)
    return nullptr;
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  result = sd_bus_set_address(bus, address ? address : "unix:path=/run/dbus/system_bus_socket");
  if (result >= 0)
    result = sd_bus_set_bus_client(bus, 1);
  if (result >= 0)
    result = sd_bus_set_method_call_timeout(bus, kReplyBoundMicroseconds);
  if (result >= 0)
    result = sd_bus_start(bus);
  if (result < 0)
    return sd_bus_close_unref(bus);
  return bus;
}
} // namespace

class SleepInhibitor::OSImpl {
public:
  // The descriptor logind handed out; the lock lasts until every copy of it is closed.
  int lock = -1;
};

SleepInhibitor::SleepInhibitor() : m_impl(std::make_unique<OSImpl>()) {}

SleepInhibitor::~SleepInhibitor()
{
  release();
}

bool SleepInhibitor::acquire(const std::string& who, const std::string& reason)
{
  if (held())
    return true;
  int result = 0;
  sd_bus* bus = openSystemBus(result);
  if (!bus) {
    traceFailure(std::string("no system bus (") + std::strerror(-result) + ")");
    return false;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  result =
      sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "Inhibit", &error, &reply, "ssss", kWhat, who.c_str(), reason.c_str(), kMode);
  if (result < 0) {
    traceFailure(std::string("logind did not give a lock (") +
                 (error.message ? error.message : std::strerror(-result)) + ")");
  } else {
    int lent = -1;
    // The reply owns the descriptor it carries and closes it with the reply.
    result = sd_bus_message_read(reply, "h", &lent);
    if (result >= 0)
      m_impl->lock = ::fcntl(lent, F_DUPFD_CLOEXEC, 3);
    if (m_impl->lock < 0)
      traceFailure("logind's answer held no usable descriptor");
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_close_unref(bus);
  return held();
}

void SleepInhibitor::release()
{
  if (!held())
    return;
  ::close(m_impl->lock);
  m_impl->lock = -1;
}

bool SleepInhibitor::held() const
{
  return m_impl->lock >= 0;
}

} // namespace Kelo
