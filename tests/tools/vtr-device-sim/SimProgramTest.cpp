// The two programs together, as a user runs them: vtr-device-sim plugs a unit with options from
// its command line, vtr-devices lists what the driver sees.

#include "driver/DeviceHandle.h"
#include "driver/ErrorCodes.h"
#include "driver/InterfaceRegistry.h"
#include "driver/RequestCodes.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Kelo::DeviceSimTests {
namespace {

using namespace TestSupport;
using namespace std::chrono_literals;

// Runs vtr-device-sim with its output on a pipe; stops it with SIGTERM. With `readyPipe` the
// simulator's descriptor 3 is the write end of another pipe, read by waitUntilReady().
class SimulatorProcess {
public:
  explicit SimulatorProcess(std::vector<std::string> arguments, bool readyPipe = false)
  {
    int fds[2];
    int ready[2] = {-1, -1};
    // Close-on-exec, so the simulator holds no write end but its descriptor 3.
    if (pipe(fds) != 0 || (readyPipe && pipe2(ready, O_CLOEXEC) != 0))
      return;
    m_output = fds[0];
    m_ready = ready[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (readyPipe) {
      posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
      posix_spawn_file_actions_addclose(&actions, ready[0]);
    }
    arguments.insert(arguments.begin(), KELO_DEVICE_SIM);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, KELO_DEVICE_SIM, &actions, nullptr, argv.data(), environ) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (readyPipe)
      close(ready[1]);
  }
  ~SimulatorProcess()
  {
    stop();
    if (m_output >= 0)
      close(m_output);
    if (m_ready >= 0)
      close(m_ready);
  }
  // Everything the simulator wrote to its ready descriptor until it closed it (at most `limit`).
  std::string waitUntilReady(std::chrono::milliseconds limit)
  {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd fd{m_ready, POLLIN, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
        return text + "<no end>";
      char buffer[64];
      const ssize_t length = read(m_ready, buffer, sizeof buffer);
      if (length <= 0)
        return text;
      text.append(buffer, static_cast<size_t>(length));
    }
  }
  // Reads output until a line contains `text`; at most `limit`.
  bool waitForLine(const std::string& text, std::chrono::milliseconds limit)
  {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (m_seen.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd fd{m_output, POLLIN, 0};
      if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
        return false;
      char buffer[1024];
      const ssize_t length = read(m_output, buffer, sizeof buffer);
      if (length <= 0)
        return false;
      m_seen.append(buffer, static_cast<size_t>(length));
    }
    return true;
  }
  // SIGTERM and the exit status; -1 when it did not end within two seconds.
  int stop()
  {
    if (m_pid <= 0)
      return m_status;
    kill(m_pid, SIGTERM);
    for (int wait = 0; wait < 200; ++wait) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
      }
      usleep(10000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return -1;
  }
  bool running() const { return m_pid > 0; }

private:
  pid_t m_pid = -1;
  int m_output = -1;
  int m_ready = -1;
  int m_status = -1;
  std::string m_seen;
};

std::vector<std::string> runLister(const std::filesystem::path& bus)
{
  const std::string command = "KELO_USB_SIM_DIR='" + bus.string() + "' " KELO_DEVICES " --tsv";
  std::vector<std::string> lines;
  FILE* output = popen(command.c_str(), "r");
  if (!output)
    return lines;
  char line[1024];
  // The first line names the columns for a reader; the devices follow.
  if (std::fgets(line, sizeof line, output) && std::string(line).rfind("path\tclass\t", 0) != 0)
    lines.emplace_back(line);
  while (std::fgets(line, sizeof line, output))
    lines.emplace_back(line);
  pclose(output);
  return lines;
}

TEST(SimPrograms, ListerShowsTheUnitTheSimulatorPlugged)
{
  TemporaryFolder folder;
  const auto bus = folder.path() / "bus";
  SimulatorProcess simulator({"--bus", bus.string(), "--model", "61", "--serial", "VTR61-0001", "--release", "1.8.0",
                              "--fault", "detach-refused"});
  ASSERT_TRUE(simulator.running());
  ASSERT_TRUE(simulator.waitForLine("event=plug", 5s));

  const auto lines = runLister(bus);
  ASSERT_EQ(lines.size(), 4u); // usb, hid, kelodfu, keloiap
  for (const auto& line : lines) {
    EXPECT_NE(line.find("\tce1a\t4c50\t1.8.0\tVTR61-0001\trun-time\tsim"), std::string::npos) << line;
    EXPECT_EQ(line.rfind("\\\\?\\usb#vid_ce1a&pid_4c50&rev_0180#sim.vtr61-0001.", 0), 0u) << line;
  }

  // The fault given on the command line is what the driver meets.
  setenv("KELO_USB_SIM_DIR", bus.c_str(), 1);
  {
    Driver::InterfaceRegistry registry;
    const auto dfu = registry.present(Driver::eInterfaceClass::eKeloDfu);
    ASSERT_EQ(dfu.size(), 1u);
    uint32_t error = 0;
    auto handle = Driver::DeviceHandle::open(dfu.front().path, error);
    ASSERT_TRUE(handle);
    uint32_t returned = 0;
    EXPECT_EQ(handle->ioControl(Driver::kRequestDfuDetach, nullptr, 0, nullptr, 0, returned), Driver::kErrorGenFailure);
    EXPECT_TRUE(simulator.waitForLine("request=DETACH before=appIDLE after=appIDLE outcome=stall", 2s));
  }
  unsetenv("KELO_USB_SIM_DIR");

  EXPECT_EQ(simulator.stop(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(bus));
  EXPECT_TRUE(runLister(bus).empty());
}

TEST(SimPrograms, ReadyOnlyOnceEveryUnitCanBeFound)
{
  TemporaryFolder folder;
  const auto bus = folder.path() / "bus";
  SimulatorProcess simulator(
      {"--bus", bus.string(), "--quiet", "--ready-fd", "3", "--model", "49", "--model", "88", "--dfu-mode"}, true);
  ASSERT_TRUE(simulator.running());
  ASSERT_EQ(simulator.waitUntilReady(5s), "ready\n");
  // Nothing else is awaited: both units answer the moment the launcher hears "ready".
  std::string listing;
  for (const auto& line : runLister(bus))
    listing += line;
  EXPECT_NE(listing.find("\t4c40\t1.8.0\tVTR49-0001\trun-time\t"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\t4c62\t1.8.0\tVTR88-0001\tupdate-mode\t"), std::string::npos) << listing;
  EXPECT_EQ(simulator.stop(), 0);
}

TEST(SimPrograms, SimulatorThatCannotPlugClosesTheReadyDescriptorUnwritten)
{
  TemporaryFolder folder;
  // A socket path longer than the address field holds: the folder is made, the unit cannot plug.
  const auto bus = folder.path() / std::string(120, 'b');
  SimulatorProcess simulator({"--bus", bus.string(), "--ready-fd", "3", "--model", "61"}, true);
  ASSERT_TRUE(simulator.running());
  EXPECT_EQ(simulator.waitUntilReady(5s), "");
  EXPECT_EQ(simulator.stop(), 1);
}

} // namespace
} // namespace Kelo::DeviceSimTests
