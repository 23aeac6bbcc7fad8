// The sleep lock against a stand-in logind (python3-dbusmock's logind template) on a private bus.

#include "app/desktop/SleepInhibitor.h"

#include "OpenDescriptors.h"
#include "PrivateBus.h"
#include "orbis/DebugOutput.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace Kelo {
namespace {

using Testing::openDescriptors;
using Testing::PrivateBus;

constexpr const char* kWhat = "sleep:shutdown:handle-lid-switch";
constexpr const char* kNoBus = "unix:path=/nonexistent/kelo-no-bus";

struct tInhibitor {
  std::string what, who, why, mode;
  bool operator==(const tInhibitor&) const = default;
};

void PrintTo(const tInhibitor& lock, std::ostream* out)
{
  *out << "{" << lock.what << ", " << lock.who << ", " << lock.why << ", " << lock.mode << "}";
}

// The locks logind says it holds.
std::vector<tInhibitor> listInhibitors(sd_bus* bus)
{
  std::vector<tInhibitor> locks;
  sd_bus_message* reply = nullptr;
  if (sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "ListInhibitors", nullptr, &reply, "") < 0) {
    ADD_FAILURE() << "ListInhibitors failed";
    return locks;
  }
  if (sd_bus_message_enter_container(reply, 'a', "(ssssuu)") > 0) {
    const char *what, *who, *why, *mode;
    uint32_t user, process;
    while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &user, &process) > 0)
      locks.push_back({what, who, why, mode});
  }
  sd_bus_message_unref(reply);
  return locks;
}

class SleepInhibitorTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_bus.start()) << m_bus.error();
    ASSERT_TRUE(m_bus.startMock({"--template", "logind", "--system", "--logfile", logFile()}, "org.freedesktop.login1"))
        << m_bus.error();
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().c_str(), 1);
  }

  std::string logFile() const { return m_bus.folder() + "/logind.log"; }

  // How many Inhibit calls logind received; the mock logs one line per call, method name second.
  int inhibitCalls() const
  {
    std::ifstream log(logFile());
    int calls = 0;
    for (std::string line; std::getline(log, line);) {
      std::istringstream words(line);
      std::string time, method;
      words >> time >> method;
      calls += method == "Inhibit";
    }
    return calls;
  }

  // logind notices a closed lock on its own time; waits (bounded) until it lists `count` locks.
  std::vector<tInhibitor> locksOnceThereAre(size_t count)
  {
    std::vector<tInhibitor> locks = listInhibitors(m_bus.client());
    for (int attempt = 0; attempt < 2000 && locks.size() != count; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      locks = listInhibitors(m_bus.client());
    }
    return locks;
  }

  PrivateBus m_bus;
};

TEST_F(SleepInhibitorTest, HoldsOneLockUntilReleased)
{
  const int descriptorsBefore = openDescriptors();
  SleepInhibitor inhibitor;
  ASSERT_TRUE(inhibitor.acquire("vtr-flash", "Writing firmware to VTR 0042"));
  EXPECT_TRUE(inhibitor.held());
  EXPECT_TRUE(inhibitor.acquire("vtr-flash", "Writing firmware again"));
  EXPECT_EQ(inhibitCalls(), 1);
  EXPECT_EQ(listInhibitors(m_bus.client()),
            (std::vector<tInhibitor>{{kWhat, "vtr-flash", "Writing firmware to VTR 0042", "block"}}));
  // The lock itself and nothing else stays open: the connection went with the call.
  EXPECT_EQ(openDescriptors(), descriptorsBefore + 1);

  inhibitor.release();
  EXPECT_FALSE(inhibitor.held());
  EXPECT_EQ(locksOnceThereAre(0).size(), 0u);
  EXPECT_EQ(openDescriptors(), descriptorsBefore);
  inhibitor.release();

  // A lock after a release is asked for anew.
  ASSERT_TRUE(inhibitor.acquire("vtr-updater", "Second unit"));
  EXPECT_EQ(inhibitCalls(), 2);
  EXPECT_EQ(listInhibitors(m_bus.client()), (std::vector<tInhibitor>{{kWhat, "vtr-updater", "Second unit", "block"}}));
}

TEST_F(SleepInhibitorTest, DestructionReleasesTheLock)
{
  {
    SleepInhibitor inhibitor;
    ASSERT_TRUE(inhibitor.acquire("vtr-updater", "Updating"));
    ASSERT_EQ(listInhibitors(m_bus.client()).size(), 1u);
  }
  EXPECT_EQ(locksOnceThereAre(0).size(), 0u);
}

TEST(SleepInhibitorFailureTest, NoLockIsFalseAndNoError)
{
  struct tCase {
    const char* name;
    bool bus;                                    // a private bus runs (else the address names no socket)
    std::vector<std::string> mockArguments = {}; // a stand-in on it, when not empty
  };
  const tCase cases[] = {
      {.name = "no system bus", .bus = false},
      {.name = "no logind on the bus", .bus = true},
      {.name = "logind without Inhibit",
       .bus = true,
       .mockArguments = {"--system", "org.freedesktop.login1", "/org/freedesktop/login1",
                         "org.freedesktop.login1.Manager"}},
  };
  for (const tCase& row : cases) {
    SCOPED_TRACE(row.name);
    PrivateBus bus;
    if (row.bus) {
      ASSERT_TRUE(bus.start()) << bus.error();
    }
    if (!row.mockArguments.empty()) {
      ASSERT_TRUE(bus.startMock(row.mockArguments, "org.freedesktop.login1")) << bus.error();
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", row.bus ? bus.address().c_str() : kNoBus, 1);
    const int descriptorsBefore = openDescriptors();
    SleepInhibitor inhibitor;
    EXPECT_NO_THROW(EXPECT_FALSE(inhibitor.acquire("vtr-flash", "Updating")));
    EXPECT_FALSE(inhibitor.held());
    EXPECT_NO_THROW(inhibitor.release());
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
  }
}

// Fails three times without a bus and exits with the number of lines traced, echoed to standard
// error.
[[noreturn]] void failThriceAndExitWithTracedLines()
{
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", kNoBus, 1);
  int lines = 0;
  Orbis::setDebugOutputCapture([&lines](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    ++lines;
  });
  SleepInhibitor first;
  SleepInhibitor second;
  first.acquire("vtr-flash", "Updating");
  first.acquire("vtr-flash", "Updating");
  second.acquire("vtr-flash", "Updating");
  std::exit(lines);
}

// Run in a fresh process: which failure is the first is a matter of the whole process.
TEST(SleepInhibitorFailureTest, OnlyTheFirstFailureIsTraced)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(failThriceAndExitWithTracedLines(), ::testing::ExitedWithCode(1), "Kelo\\.Desktop: .*no system bus");
}

} // namespace
} // namespace Kelo
