// The sleep lock against a stand-in logind (python3-dbusmock's logind template) on a private bus.

#include "app/desktop/SleepInhibitor.h"

#include "LogindMock.h"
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

using Testing::LogindMock;
using Testing::openDescriptors;
using Testing::PrivateBus;
using Testing::tInhibitor;

constexpr const char* kWhat = "sleep:shutdown:handle-lid-switch";
constexpr const char* kNoBus = "unix:path=/nonexistent/kelo-no-bus";

class SleepInhibitorTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_logind.start()) << m_logind.error(); }

  int inhibitCalls() const { return m_logind.inhibitCalls(); }
  std::vector<tInhibitor> locksOnceThereAre(size_t count) const { return m_logind.locksOnceThereAre(count); }

  LogindMock m_logind;
};

TEST_F(SleepInhibitorTest, HoldsOneLockUntilReleased)
{
  const int descriptorsBefore = openDescriptors();
  SleepInhibitor inhibitor;
  ASSERT_TRUE(inhibitor.acquire("vtr-flash", "Writing firmware to VTR 0042"));
  EXPECT_TRUE(inhibitor.held());
  EXPECT_TRUE(inhibitor.acquire("vtr-flash", "Writing firmware again"));
  EXPECT_EQ(inhibitCalls(), 1);
  EXPECT_EQ(m_logind.locks(), (std::vector<tInhibitor>{{kWhat, "vtr-flash", "Writing firmware to VTR 0042", "block"}}));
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
  EXPECT_EQ(m_logind.locks(), (std::vector<tInhibitor>{{kWhat, "vtr-updater", "Second unit", "block"}}));
}

TEST_F(SleepInhibitorTest, DestructionReleasesTheLock)
{
  {
    SleepInhibitor inhibitor;
    ASSERT_TRUE(inhibitor.acquire("vtr-updater", "Updating"));
    ASSERT_EQ(m_logind.locks().size(), 1u);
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
