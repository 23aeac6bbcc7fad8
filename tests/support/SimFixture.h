#pragma once
// The one fixture for tests against simulated controllers: a private sim bus with an in-process
// simulator, and on request virtual time, in which every sleep of the code under test moves the
// clock and lets the simulated units catch up.

#include "driver/DeviceHandle.h"
#include "driver/InterfaceRegistry.h"
#include "orbis/Clock.h"
#include "tests/support/PrivateSimBus.h"
#include "tests/support/TestImages.h"
#include "tools/vtr-device-sim/SimServer.h"
#include "tools/vtr-device-sim/SimulatorClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kelo::TestSupport {

class SimFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Installs the simulator's virtual clock for the rest of the test.
  void useVirtualTime();

  size_t plug(const DeviceSim::UnitConfig& config);
  // A unit with a serial number and a release (bcdDevice), in run-time or DFU mode.
  static DeviceSim::UnitConfig unit(const char* serial, uint16_t release, bool dfuMode = false);
  // The unit's interface of a class as the registry lists it now; nothing when it is not there.
  std::optional<Driver::tDeviceInterface>
  interfaceOf(size_t unit, Driver::eInterfaceClass interfaceClass = Driver::eInterfaceClass::eKeloDfu);
  // The path of that interface; empty when it is not there.
  std::string pathOf(size_t unit, Driver::eInterfaceClass interfaceClass = Driver::eInterfaceClass::eKeloDfu);
  std::unique_ptr<Driver::DeviceHandle>
  open(size_t unit, Driver::eInterfaceClass interfaceClass = Driver::eInterfaceClass::eKeloDfu);
  // Waits (real time, at most two seconds) until the registry reports changes.
  std::vector<Driver::tInterfaceChange> awaitChanges(Driver::InterfaceRegistry& registry);
  // How many requests of a kind the unit has seen.
  size_t count(size_t unit, Driver::Dfu::eRequest request);

  TemporaryFolder m_folder; // for the test's own files (images)
  std::unique_ptr<PrivateSimBus> m_bus;
  DeviceSim::SimServer* m_server = nullptr;           // the bus's simulator
  std::unique_ptr<DeviceSim::SimulatorClock> m_clock; // set by useVirtualTime()

private:
  std::unique_ptr<Orbis::ScopedClock> m_scope;
};

// The same in virtual time from the start.
class VirtualTimeSimFixture : public SimFixture {
protected:
  void SetUp() override
  {
    SimFixture::SetUp();
    if (!HasFatalFailure())
      useVirtualTime();
  }
};

// Requests with their records filled in.
uint32_t request(Driver::DeviceHandle& handle, uint32_t code, std::vector<uint8_t>& reply, uint32_t outputSize = 0,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(500));
std::string readSerial(Driver::DeviceHandle& handle);

} // namespace Kelo::TestSupport
