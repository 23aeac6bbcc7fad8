#pragma once
// A private sim bus with an in-process simulator, for tests against simulated controllers.

#include "driver/DeviceHandle.h"
#include "driver/InterfaceRegistry.h"
#include "tests/driver/TestImages.h"
#include "tools/vtr-device-sim/SimServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace Kelo::DriverTests {

class SimFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  size_t plug(const DeviceSim::UnitConfig& config);
  // The unit's interface of a class as the registry lists it now; nothing when it is not there.
  std::optional<Driver::tDeviceInterface> interfaceOf(size_t unit, Driver::eInterfaceClass interfaceClass);
  std::unique_ptr<Driver::DeviceHandle> open(size_t unit,
    Driver::eInterfaceClass interfaceClass = Driver::eInterfaceClass::eKeloDfu);
  // Waits (real time, at most two seconds) until the registry reports changes.
  std::vector<Driver::tInterfaceChange> awaitChanges(Driver::InterfaceRegistry& registry);

  TemporaryFolder m_folder;
  std::unique_ptr<DeviceSim::SimServer> m_server;
};

// Requests with their records filled in.
uint32_t request(Driver::DeviceHandle& handle, uint32_t code, std::vector<uint8_t>& reply, uint32_t outputSize = 0,
  std::chrono::milliseconds limit = std::chrono::milliseconds(500));
std::string readSerial(Driver::DeviceHandle& handle);

} // namespace Kelo::DriverTests
