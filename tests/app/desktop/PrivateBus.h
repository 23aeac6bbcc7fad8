#pragma once
// A private D-Bus bus for the desktop tests (Debian's dbus-daemon with a configuration of our
// own, so no service of the machine starts on it), stand-in services from python3-dbusmock on
// it, and the test's own sd-bus connection to watch and call them.

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

struct sd_bus;

namespace Kelo::Testing {

class PrivateBus {
public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // Starts the bus and connects the test to it; false (with the reason in error()) when either
  // failed.
  bool start();
  // Runs `python3 -m dbusmock` with these arguments, both bus addresses pointing here, and waits
  // until it owns `name`.
  bool startMock(const std::vector<std::string>& arguments, const std::string& name);
  // Handles the test connection's messages until `done` answers true (true) or the bound on a
  // silent bus passes (false).
  bool runUntil(const std::function<bool()>& done);

  const std::string& address() const { return m_address; }
  sd_bus* client() const { return m_client; }
  // A folder that lives as long as this object.
  const std::string& folder() const { return m_folder; }
  const std::string& error() const { return m_error; }

private:
  std::string m_folder;
  std::string m_address;
  std::string m_error;
  sd_bus* m_client = nullptr;
  pid_t m_daemon = -1;
  std::vector<pid_t> m_mocks;
};

} // namespace Kelo::Testing
