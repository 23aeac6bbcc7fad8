// One program per unit: a process that opens a unit holds it, through the sim transport and the
// libusb transport alike, until its last handle closes; opens inside the process share it, and
// another process (another updater, a DFU tool) is told that the unit is in use.

#include "driver/DeviceHandle.h"
#include "driver/ErrorCodes.h"
#include "driver/InterfaceRegistry.h"
#include "driver/RequestCodes.h"
#include "tests/support/PrivateSimBus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Kelo::DriverTests {
namespace {

using namespace Driver;
using namespace std::chrono_literals;

// The probe program in another process, driven line by line.
class Probe {
public:
  explicit Probe(const std::string& transport)
  {
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    const char* argv[] = {KELO_OPEN_PROBE, transport.c_str(), nullptr};
    if (posix_spawn(&m_pid, KELO_OPEN_PROBE, &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    m_in = fdopen(toChild[1], "w");
    m_out = fdopen(fromChild[0], "r");
  }
  ~Probe()
  {
    if (m_in)
      fclose(m_in);
    if (m_out)
      fclose(m_out);
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  // The probe's answer to one command line; empty when it gave none (it hung or died).
  std::string ask(const char* command)
  {
    if (m_pid <= 0 || !m_in || !m_out)
      return {};
    std::fprintf(m_in, "%s\n", command);
    std::fflush(m_in);
    pollfd ready{fileno(m_out), POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0)
      return {};
    char line[64] = {};
    if (!std::fgets(line, sizeof line, m_out))
      return {};
    std::string answer(line);
    while (!answer.empty() && answer.back() == '\n')
      answer.pop_back();
    return answer;
  }

private:
  pid_t m_pid = -1;
  FILE* m_in = nullptr;
  FILE* m_out = nullptr;
};

const std::string kInUse = std::to_string(kErrorSharingViolation);
const std::string kOpened = std::to_string(kErrorSuccess);

// The run-time DFU interface's path of the unit on a transport.
std::string pathOn(const std::string& transport)
{
  InterfaceRegistry registry;
  for (const auto& interface : registry.present(eInterfaceClass::eKeloIap))
    if (interface.transport == transport)
      return interface.path;
  return {};
}

uint32_t getState(DeviceHandle& handle)
{
  uint8_t state = 0xFF;
  uint32_t returned = 0;
  return handle.ioControl(kRequestDfuGetState, nullptr, 0, &state, 1, returned);
}

TEST(UnitClaim, OneProcessAtATimeThroughEitherTransport)
{
  TestSupport::PrivateSimBus bus;
  ASSERT_TRUE(bus.started()) << bus.error();
  DeviceSim::UnitConfig config;
  config.serial = "VTR61-0077";
  bus.server().addUnit(config);

  struct tCase {
    const char* here;  // the transport this process opens the unit with
    const char* there; // the transport of the other process
  };
  const tCase cases[] = {{"sim", "sim"}, {"sim", "libusb"}, {"libusb", "sim"}, {"libusb", "libusb"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.here) + " here, " + c.there + " there");
    const std::string here = pathOn(c.here);
    ASSERT_FALSE(here.empty());
    Probe probe(c.there);

    // Two opens here share the unit; the other process is refused while either is open.
    uint32_t error = 0;
    auto first = DeviceHandle::open(here, error);
    ASSERT_TRUE(first) << error;
    auto second = DeviceHandle::open(here, error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(probe.ask("open"), kInUse);
    EXPECT_EQ(getState(*first), kErrorSuccess);
    EXPECT_EQ(getState(*second), kErrorSuccess);
    first.reset();
    EXPECT_EQ(probe.ask("open"), kInUse) << "the second handle still holds the unit";
    second.reset();
    EXPECT_EQ(probe.ask("open"), kOpened) << "free once the last handle here is closed";

    // And the other way round: the other process holds it now.
    EXPECT_FALSE(DeviceHandle::open(here, error));
    EXPECT_EQ(error, kErrorSharingViolation);
    EXPECT_EQ(probe.ask("close"), "closed");
    auto again = DeviceHandle::open(here, error);
    EXPECT_TRUE(again) << error;
  }
}

TEST(UnitClaim, HeldUnitIsStillListedByOtherProcesses)
{
  TestSupport::PrivateSimBus bus;
  ASSERT_TRUE(bus.started()) << bus.error();
  DeviceSim::UnitConfig config;
  config.serial = "VTR61-0078";
  bus.server().addUnit(config);
  const std::string path = pathOn("sim");
  ASSERT_FALSE(path.empty());
  Probe probe("sim");
  ASSERT_EQ(probe.ask("open"), kOpened);
  // Listing reads descriptors without taking the unit, as a host's enumeration does.
  EXPECT_EQ(pathOn("sim"), path);
  EXPECT_FALSE(pathOn("libusb").empty());
  EXPECT_GT(bus.server().unitStatus(0).holder, 0);
}

} // namespace
} // namespace Kelo::DriverTests
