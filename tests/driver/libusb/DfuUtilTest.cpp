// A third-party DFU host, Debian's unmodified dfu-util, flashes a simulated controller through the
// libusb-compatible front; the simulator's request log shows what the host did.

#include "driver/DeviceHandle.h"
#include "driver/Dfu.h"
#include "driver/InterfaceRegistry.h"
#include "driver/sim/SimTransport.h"
#include "tests/support/PrivateSimBus.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Kelo::DriverTests {
namespace {

using namespace TestSupport;
using namespace std::chrono_literals;
using Driver::Dfu::eRequest;
using Driver::Dfu::eState;

constexpr auto kHostLimit = 60s;

struct tHostRun {
  int exitStatus = -1;
  std::string output;
};

// The process's environment (LD_LIBRARY_PATH names the front, KELO_USB_SIM_DIR the private bus),
// plus the sanitizer runtime of a sanitized front: the host program itself has none.
std::vector<std::string> hostEnvironment()
{
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable)
    variables.emplace_back(*variable);
  if (*KELO_FRONT_PRELOAD) {
    variables.emplace_back(std::string("LD_PRELOAD=") + KELO_FRONT_PRELOAD);
    variables.emplace_back("ASAN_OPTIONS=detect_leaks=0"); // the host's own leaks are not ours to judge
  }
  return variables;
}

// Runs a program with hostEnvironment(), its output to a file; killed when it runs longer than
// the limit.
tHostRun runHost(const std::vector<std::string>& arguments, const std::filesystem::path& outputFile)
{
  tHostRun run;
  const auto environment = hostEnvironment();
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (const auto& variable : environment)
    envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return run;
  const auto deadline = std::chrono::steady_clock::now() + kHostLimit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream file(outputFile);
  run.output.assign(std::istreambuf_iterator<char>(file), {});
  return run;
}

size_t indexOfEvent(const std::vector<std::string>& events, const std::string& text, size_t from = 0)
{
  for (size_t i = from; i < events.size(); ++i)
    if (events[i].find(text) != std::string::npos)
      return i;
  return events.size();
}

TEST(DfuUtilThroughFront, FlashesASimulatedController)
{
  ASSERT_STRNE(KELO_DFU_UTIL, "") << "dfu-util is not installed (scripts/install-deps installs it)";
  TestSupport::PrivateSimBus bus;
  ASSERT_TRUE(bus.started()) << bus.error();

  // A run-time unit that waits for the host's reset after DETACH and after manifestation, and in
  // strict mode does not answer a poll that comes before its bwPollTimeout has passed.
  DeviceSim::UnitConfig config;
  config.model = 61;
  config.serial = "VTR61-0042";
  config.release = 0x0180;
  config.detachDelay = 200ms;
  config.rebootDelay = 100ms;
  config.dfu.willDetach = false;
  config.dfu.strict = true;
  config.dfu.pollTimeoutMs = 10;
  config.dfu.manifestTimeMs = 200;
  config.imageOut = bus.folder() / "received.ext4";
  const size_t unit = bus.server().addUnit(config);

  const auto image = makeExt4Image(bus.folder(), "1.9.2", 256, 1024);
  ASSERT_EQ(image.size(), 262144u);
  const auto imageFile = bus.folder() / "firmware.ext4";
  std::ofstream(imageFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

  // -E 1: look for the unit in DFU mode one second after DETACH (it comes back after 200 ms).
  const auto run = runHost(
      {KELO_DFU_UTIL, "-d", "ce1a:4c50,ce1a:4c52", "-S", "VTR61-0042", "-E", "1", "-D", imageFile.string(), "-R"},
      bus.folder() / "dfu-util.txt");
  SCOPED_TRACE(run.output);
  EXPECT_NE(run.output.find("Download done."), std::string::npos);
  // The host's last reset makes the unit re-enumerate in run-time mode, which libusb (and so the
  // front) reports as LIBUSB_ERROR_NOT_FOUND; dfu-util counts that against its exit status, so
  // the status is not what this test judges by.
  ASSERT_TRUE(bus.server().waitForEvent("mode=run-time pid=4c50 release=1.9.2", 5s));
  EXPECT_EQ(bus.server().unitStatus(unit).release, 0x0192);

  const auto log = bus.server().requestLog(unit);
  ASSERT_FALSE(log.empty());

  // The blocks: numbered from 0 in order, full transfer-size blocks, then the zero-length DNLOAD.
  std::vector<const DeviceSim::tRequestRecord*> downloads;
  for (const auto& record : log)
    if (record.request == eRequest::eDnload)
      downloads.push_back(&record);
  ASSERT_EQ(downloads.size(), 65u);
  for (size_t block = 0; block + 1 < downloads.size(); ++block) {
    EXPECT_EQ(downloads[block]->setup.wValue, block) << "block " << block;
    EXPECT_EQ(downloads[block]->setup.wLength, 4096) << "block " << block;
    EXPECT_EQ(downloads[block]->outcome, DeviceSim::DfuStateMachine::eOutcome::eAck) << "block " << block;
  }
  EXPECT_EQ(downloads.back()->setup.wLength, 0);
  EXPECT_EQ(downloads.back()->before, eState::eDfuDnloadIdle);
  EXPECT_EQ(downloads.back()->after, eState::eDfuManifestSync);
  EXPECT_NE(downloads.back(), &log.back()) << "the manifestation is polled after the last block";

  // bwPollTimeout honoured: no request follows a GETSTATUS reply sooner than the time it asked
  // for, and the strict unit saw no early poll.
  for (size_t i = 0; i + 1 < log.size(); ++i) {
    EXPECT_FALSE(log[i].early) << "request " << i;
    if (log[i].request == eRequest::eGetStatus && log[i].pollTimeout > 0) {
      EXPECT_GE(log[i + 1].time - log[i].time, std::chrono::milliseconds(log[i].pollTimeout)) << "request " << i + 1;
    }
  }
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& record) { return record.pollTimeout == 200; }))
      << "the manifestation's bwPollTimeout was asked for";

  // DETACH in run-time mode, the host's reset, then after the download a reset that ends
  // dfuMANIFEST-WAIT-RESET and reboots the unit into the new release.
  EXPECT_EQ(log.front().request, eRequest::eGetStatus);
  const auto detach =
      std::find_if(log.begin(), log.end(), [](const auto& r) { return r.request == eRequest::eDetach; });
  ASSERT_NE(detach, log.end());
  EXPECT_EQ(detach->after, eState::eAppDetach);
  EXPECT_EQ(log.back().after, eState::eDfuManifestWaitReset);
  const auto events = bus.server().events();
  const size_t firstReset = indexOfEvent(events, "event=reset");
  const size_t lastBlock = indexOfEvent(events, "block=64 length=0");
  const size_t secondReset = indexOfEvent(events, "event=reset", lastBlock);
  EXPECT_LT(firstReset, indexOfEvent(events, "mode=dfu"));
  ASSERT_LT(secondReset, events.size());
  EXPECT_LT(secondReset, indexOfEvent(events, "event=reboot release=1.9.2"));

  // What the unit received is the image.
  std::ifstream received(config.imageOut, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(received), {}};
  EXPECT_TRUE(bytes == image);
}

TEST(DfuUtilThroughFront, IsRefusedAUnitThisProcessHolds)
{
  ASSERT_STRNE(KELO_DFU_UTIL, "") << "dfu-util is not installed (scripts/install-deps installs it)";
  TestSupport::PrivateSimBus bus;
  ASSERT_TRUE(bus.started()) << bus.error();
  DeviceSim::UnitConfig config;
  config.serial = "VTR61-0043";
  config.startInDfuMode = true;
  const size_t unit = bus.server().addUnit(config);

  // Listed and held through the sim transport only: the front numbers units in the order each
  // libusb context of this process saw them, and other tests compare those numbers.
  Driver::InterfaceRegistry registry({std::make_shared<Driver::SimTransport>()});
  const auto interfaces = registry.present(Driver::eInterfaceClass::eKeloDfu);
  ASSERT_FALSE(interfaces.empty());
  uint32_t error = 0;
  const auto held = Driver::DeviceHandle::open(interfaces.front().path, error);
  ASSERT_TRUE(held) << error;

  const auto image = makeExt4Image(bus.folder(), "1.9.2", 256, 1024);
  const auto imageFile = bus.folder() / "firmware.ext4";
  std::ofstream(imageFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  const auto run = runHost({KELO_DFU_UTIL, "-d", "ce1a:4c52", "-S", "VTR61-0043", "-D", imageFile.string()},
                           bus.folder() / "dfu-util.txt");
  SCOPED_TRACE(run.output);
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_NE(run.output.find("claim"), std::string::npos) << "the tool says it could not claim the unit";
  for (const auto& record : bus.server().requestLog(unit))
    EXPECT_NE(record.request, eRequest::eDnload) << "no block reached the unit";
  EXPECT_EQ(bus.server().unitStatus(unit).state, eState::eDfuIdle);
}

} // namespace
} // namespace Kelo::DriverTests
