#pragma once
// A private sim bus served by an in-process simulator, for Bridge2 tests against simulated
// controllers through the real driver code.

#include "driver/InterfaceClass.h"
#include "tools/vtr-device-sim/SimServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace Kelo::Bridge2Tests {

class SimFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  size_t plug(const DeviceSim::UnitConfig& config);
  // The unit's interface path of a class as the driver lists it now; empty when absent.
  std::string pathOf(size_t unit, Driver::eInterfaceClass interfaceClass = Driver::eInterfaceClass::eKeloDfu);

  std::filesystem::path m_folder;
  std::unique_ptr<DeviceSim::SimServer> m_server;
};

} // namespace Kelo::Bridge2Tests
