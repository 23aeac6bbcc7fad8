/*
 * Runs a private D-Bus daemon and a Python portal script as child processes. Each is started by
 * spawn, which waits for the first line the child prints: the bus prints its address and the
 * portal prints "ready". startBus has to come first, because startPortal hands the recorded bus
 * address to the portal through its environment. The script, the log and the bus socket all live
 * in a temporary folder made by the constructor. The destructor stops the portal, then the bus,
 * and removes that folder.
 */
#include "ScriptedPortal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace Kelo::Facet::Testing {

namespace {
// How long a helper program may take to start: a bound on a hang, not a measure of speed.
constexpr int kStartUpMilliseconds = 20000;
} // namespace

ScriptedPortal::ScriptedPortal()
{
  char pattern[] = "/tmp/kelo-portal-XXXXXX";
  // mkdtemp fills in the XXXXXX in place. On failure m_folder stays empty, and the destructor then
  // removes nothing.
  if (const char* made = ::mkdtemp(pattern))
    m_folder = made;
}

ScriptedPortal::~ScriptedPortal()
{
  stop(m_portal);
  stop(m_bus);
  if (!m_folder.empty()) {
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }
}

void ScriptedPortal::stop(pid_t& pid)
{
  // The process is signalled and then reaped so that no zombie is left. Resetting pid makes a
  // second call, or a call for a child never started, return at once.
  if (pid <= 0)
    return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

std::string ScriptedPortal::spawn(const char* const argv[], const std::string& busAddress, pid_t& pid)
{
  int pipe[2];
  // Both ends are close-on-exec, so after dup2 the child keeps only its standard output once execv
  // runs. If fork fails, pid is -1 and the read loop is skipped.
  if (::pipe2(pipe, O_CLOEXEC) != 0)
    return {};
  pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe[1], STDOUT_FILENO);
    if (!busAddress.empty())
      ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(pipe[1]);
  std::string line;
  pollfd wait{pipe[0], POLLIN, 0};
  // Reading stops at the first newline, after 20 s without output, or at end of file. End of file
  // comes once the child exits, since the parent has closed its own write end.
  while (pid > 0 && line.find('\n') == std::string::npos && ::poll(&wait, 1, kStartUpMilliseconds) == 1) {
    char buffer[256];
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n <= 0)
      break;
    line.append(buffer, size_t(n));
  }
  ::close(pipe[0]);
  const size_t end = line.find('\n');
  return end == std::string::npos ? std::string() : line.substr(0, end);
}

bool ScriptedPortal::startBus()
{
  const std::string config = m_folder + "/bus.conf";
  // The bus listens in the test's folder, and its policy lets every client send, receive and own
  // any name.
  std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << m_folder
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
  const std::string configOption = "--config-file=" + config;
  const char* const argv[] = {"/usr/bin/dbus-daemon", configOption.c_str(), "--nofork", "--print-address", nullptr};
  // --print-address makes dbus-daemon print its address as its first line, which becomes
  // m_address.
  m_address = spawn(argv, {}, m_bus);
  if (m_address.empty())
    m_error = "dbus-daemon did not start (is the dbus-daemon package installed?)";
  return !m_address.empty();
}

bool ScriptedPortal::startPortal(const std::string& script)
{
  const std::string scriptFile = m_folder + "/script";
  std::ofstream(scriptFile) << script << "\n";
  const std::string logFile = m_folder + "/log";
  const char* const argv[] = {"/usr/bin/python3", SCRIPTED_PORTAL,    "--log", logFile.c_str(),
                              "--script",         scriptFile.c_str(), nullptr};
  // The portal counts as started only when its first line is exactly "ready".
  if (spawn(argv, m_address, m_portal) == "ready")
    return true;
  m_error = "the scripted portal did not start (are python3-dbus and python3-gi installed?)";
  return false;
}

std::string ScriptedPortal::log() const
{
  // A log file that does not exist yet reads as an empty string.
  std::ifstream file(m_folder + "/log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

} // namespace Kelo::Facet::Testing
