#pragma once
// A stand-in logind (python3-dbusmock's logind template) on a private bus that the system bus
// address of this process points at: what the tests of the sleep lock ask it.

#include "PrivateBus.h"

#include <ostream>
#include <string>
#include <vector>

namespace Kelo::Testing {

struct tInhibitor {
  std::string what, who, why, mode;
  bool operator==(const tInhibitor&) const = default;
};

inline void PrintTo(const tInhibitor& lock, std::ostream* out)
{
  *out << "{" << lock.what << ", " << lock.who << ", " << lock.why << ", " << lock.mode << "}";
}

class LogindMock {
public:
  // Starts the bus and the stand-in, and sets DBUS_SYSTEM_BUS_ADDRESS; false with error().
  bool start();
  const std::string& error() const { return m_bus.error(); }

  // How many Inhibit calls logind received.
  int inhibitCalls() const;
  // The locks logind says it holds.
  std::vector<tInhibitor> locks() const;
  // logind notices a closed lock on its own time; waits (bounded) until it lists `count` locks.
  std::vector<tInhibitor> locksOnceThereAre(size_t count) const;
  sd_bus* client() const { return m_bus.client(); }

private:
  std::string logFile() const { return m_bus.folder() + "/logind.log"; }

  PrivateBus m_bus;
};

} // namespace Kelo::Testing
