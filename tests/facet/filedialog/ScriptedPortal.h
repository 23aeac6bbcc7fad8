#pragma once
// A private D-Bus session bus (Debian's dbus-daemon with a configuration of our own, so that no
// service of the machine can be started on it) and, on demand, the scripted portal of
// scripted_portal.py answering on it.

#include <string>
#include <sys/types.h>

namespace Kelo::Facet::Testing {

class ScriptedPortal {
public:
  ScriptedPortal();
  ~ScriptedPortal();
  ScriptedPortal(const ScriptedPortal&) = delete;
  ScriptedPortal& operator=(const ScriptedPortal&) = delete;

  // Starts the bus; false (with the reason in error()) when it did not come up.
  bool startBus();
  // Starts the portal with these script lines ("respond 0 uri=file:///a", "silent", ...).
  bool startPortal(const std::string& script);
  const std::string& busAddress() const { return m_address; }
  // What the portal logged so far.
  std::string log() const;
  // A folder that lives as long as this object.
  const std::string& folder() const { return m_folder; }
  const std::string& error() const { return m_error; }

private:
  // Runs the program with its standard output on a pipe; the first line it prints, or empty
  // when it printed none within the start-up bound.
  std::string spawn(const char* const argv[], const std::string& busAddress, pid_t& pid);
  static void stop(pid_t& pid);

  std::string m_folder;
  std::string m_address;
  std::string m_error;
  pid_t m_bus = -1;
  pid_t m_portal = -1;
};

} // namespace Kelo::Facet::Testing
