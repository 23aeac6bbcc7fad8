/*
 * Runs a dbus-daemon of its own in a temporary folder, connects the test to it through sd-bus, and
 * launches dbusmock helpers on it. The constructor makes the folder, start writes the
 * configuration, forks the daemon, reads its address and connects, and startMock needs both that
 * address and that connection. The destructor undoes all of this: it closes the connection, stops
 * each helper, then the daemon, and removes the folder.
 */
#include "PrivateBus.h"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Kelo::Testing {

namespace {
// How long a helper may take to start or answer: a bound on a hang, not a measure of speed.
constexpr auto kBound = std::chrono::seconds(20);

// waitpid blocks until the child exits, so it is reaped before the folder is removed.
void stop(pid_t pid)
{
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}
} // namespace

PrivateBus::PrivateBus()
{
  // mkdtemp fills in the six X's in place; if it fails, m_folder stays empty and the destructor
  // skips the removal.
  char pattern[] = "/tmp/kelo-desktop-XXXXXX";
  if (const char* made = ::mkdtemp(pattern))
    m_folder = made;
}

PrivateBus::~PrivateBus()
{
  if (m_client)
    sd_bus_close_unref(m_client);
  for (pid_t mock : m_mocks)
    stop(mock);
  // m_daemon stays -1 when start never forked, and a failed fork also gives -1, so neither case is
  // signalled.
  if (m_daemon > 0)
    stop(m_daemon);
  if (!m_folder.empty()) {
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }
}

bool PrivateBus::start()
{
  const std::string config = m_folder + "/bus.conf";
  // The daemon listens on a socket inside the folder and lets any peer send, receive and own any
  // name, so a mock can take a system name such as org.freedesktop.login1.
  std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << m_folder
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n";
  const std::string configOption = "--config-file=" + config;
  int pipe[2];
  // dup2 clears close-on-exec on the daemon's stdout copy only. After exec the daemon holds just
  // that write end, so once the parent closes its own, the daemon's exit reads as end of file.
  if (::pipe2(pipe, O_CLOEXEC) != 0)
    return false;
  m_daemon = ::fork();
  if (m_daemon == 0) {
    ::dup2(pipe[1], STDOUT_FILENO);
    ::execl("/usr/bin/dbus-daemon", "dbus-daemon", configOption.c_str(), "--nofork", "--print-address", nullptr);
    ::_exit(127);
  }
  ::close(pipe[1]);
  // The daemon prints its address on one line once it listens.
  std::string line;
  pollfd wait{pipe[0], POLLIN, 0};
  const int waitMilliseconds = int(std::chrono::milliseconds(kBound).count());
  // The address may arrive in several reads. Each poll gets the whole bound anew, and a timeout,
  // an error or end of file ends the loop without a newline.
  while (line.find('\n') == std::string::npos && ::poll(&wait, 1, waitMilliseconds) == 1) {
    char buffer[256];
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n <= 0)
      break;
    line.append(buffer, size_t(n));
  }
  ::close(pipe[0]);
  if (line.find('\n') == std::string::npos) {
    m_error = "dbus-daemon did not start (is the dbus-daemon package installed?)";
    return false;
  }
  m_address = line.substr(0, line.find('\n'));
  // Bus-client mode makes sd_bus_start perform the Hello handshake; if a step fails, m_client
  // stays set and the destructor frees it.
  if (sd_bus_new(&m_client) < 0 || sd_bus_set_address(m_client, m_address.c_str()) < 0 ||
      sd_bus_set_bus_client(m_client, 1) < 0 || sd_bus_start(m_client) < 0) {
    m_error = "the test could not connect to its bus";
    return false;
  }
  return true;
}

bool PrivateBus::startMock(const std::vector<std::string>& arguments, const std::string& name)
{
  // watch lives on this stack frame and is the callback's userdata, which is why the slot is
  // dropped before returning.
  struct tNameWatch {
    const std::string& name;
    bool owned = false;
  } watch{name};
  auto nameOwnerChanged = [](sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto& watch = *static_cast<tNameWatch*>(userdata);
    const char *changed = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    // The signal carries the name, its old owner and its new owner; a non-empty new owner means
    // the name was just taken.
    if (sd_bus_message_read(message, "sss", &changed, &oldOwner, &newOwner) >= 0 && watch.name == changed && *newOwner)
      watch.owned = true;
    return 0;
  };
  sd_bus_slot* slot = nullptr;
  // Watching before the mock starts, so its taking the name cannot be missed.
  if (sd_bus_match_signal(m_client, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameOwnerChanged", nameOwnerChanged, &watch) < 0) {
    m_error = "the test could not watch its bus";
    return false;
  }
  // These pointers refer to the strings in arguments, which stay alive in the child up to execv.
  std::vector<const char*> argv{"/usr/bin/python3", "-m", "dbusmock"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const pid_t mock = ::fork();
  // Both addresses point at this bus, so a mock run with or without --system lands here.
  if (mock == 0) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  m_mocks.push_back(mock);
  const bool started = runUntil([&] { return watch.owned; });
  sd_bus_slot_unref(slot);
  if (!started)
    m_error = "the mock did not take " + name + " (is python3-dbusmock installed?)";
  return started;
}

bool PrivateBus::runUntil(const std::function<bool()>& done)
{
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!done()) {
    // A positive result means a message was handled, so done is checked again without waiting.
    // Zero means nothing is pending, so the loop waits at most until the deadline, which was fixed
    // on entry.
    const int result = sd_bus_process(m_client, nullptr);
    if (result < 0)
      return false;
    if (result > 0)
      continue;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= left.zero())
      return false;
    sd_bus_wait(m_client, uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
  }
  return true;
}

} // namespace Kelo::Testing
