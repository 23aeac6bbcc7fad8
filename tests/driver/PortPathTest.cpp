// USB port paths: the form the kernel gives them, how the sim bus carries them in a socket name,
// and that a simulated unit keeps its port when it enumerates again after DETACH.
#include "driver/PortPath.h"
#include "driver/DeviceHandle.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "driver/sim/SimBusFolder.h"
#include "tests/support/SimFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace Kelo::DriverTests {
namespace {

using namespace std::chrono_literals;

TEST(PortPath, KernelFormIsAcceptedAndNothingElse)
{
  struct tCase {
    const char* text;
    bool portPath;
  };
  const tCase cases[] = {
      {"1-2", true},
      {"3-1.4.2", true},
      {"12-100", true},
      {"1-1.2.3.4.5.6.7", true},
      {"1-1.2.3.4.5.6.7.1", false}, // deeper than a USB tree goes
      {"", false},
      {"1", false},
      {"-1", false},
      {"1-", false},
      {"1-2.", false},
      {"1-.2", false},
      {"1-2..3", false},
      {"a-1", false},
      {"1-1000", false},
      {"1-2_3", false},
      {"usb1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Driver::isPortPath(c.text), c.portPath) << c.text;
}

TEST(PortPath, SimSocketNamesCarryThePortAtTheirEnd)
{
  struct tCase {
    const char* name;
    const char* portPath;
  };
  const tCase cases[] = {
      {"vtr61-0001.4242-0-1.1-3", "1-3"},
      {"vtr61-0001.4242-0-12.2-1.4.3", "2-1.4.3"},
      {"vtr61-0001.4242-0-1", ""}, // a name without a port
      {"unit.4242-0-1.x-3", ""},   // not a port path
      {"unit", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Driver::SimBus::portPathOfDeviceName(c.name), c.portPath) << c.name;
}

class SimPortPath : public TestSupport::SimFixture {};

TEST_F(SimPortPath, UnitsGetPortsOfTheirOwnAndKeepThemThroughADetach)
{
  DeviceSim::UnitConfig chosen = unit("VTR61-0801", 0x0180);
  chosen.portPath = "2-1.4";
  chosen.detachDelay = 50ms;
  const size_t first = plug(chosen);
  const size_t second = plug(unit("VTR61-0802", 0x0180));
  const size_t third = plug(unit("VTR61-0803", 0x0180));
  EXPECT_EQ(m_server->unitStatus(first).portPath, "2-1.4");
  EXPECT_EQ(m_server->unitStatus(second).portPath, "1-1");
  EXPECT_EQ(m_server->unitStatus(third).portPath, "1-2");

  const auto before = interfaceOf(first);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->location.portPath, "2-1.4");
  EXPECT_EQ(before->location.node, (m_server->busFolder() / m_server->unitStatus(first).socketName).string());
  EXPECT_EQ(Driver::locateDevice(before->path).portPath, "2-1.4");

  // DETACH: the unit leaves and comes back in update mode under a new name, on the same port.
  auto handle = open(first);
  ASSERT_TRUE(handle);
  uint32_t returned = 0;
  EXPECT_EQ(handle->ioControl(Driver::kRequestDfuDetach, nullptr, 0, nullptr, 0, returned), Driver::kErrorSuccess);
  handle.reset();
  for (int i = 0; i < 200 && !m_server->unitStatus(first).dfuMode; ++i)
    std::this_thread::sleep_for(10ms);
  for (int i = 0; i < 200 && !m_server->unitStatus(first).plugged; ++i)
    std::this_thread::sleep_for(10ms);
  const auto after = interfaceOf(first);
  ASSERT_TRUE(after);
  EXPECT_NE(after->instance, before->instance);
  EXPECT_EQ(after->location.portPath, "2-1.4");
}

} // namespace
} // namespace Kelo::DriverTests
