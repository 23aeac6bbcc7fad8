#pragma once
// A private sim bus with an in-process simulator in virtual time, for the updater's logic and the
// DFU download: every sleep of the code under test moves virtual time and lets the simulated
// units catch up.

#include "tests/driver/SimFixture.h"
#include "tools/vtr-device-sim/SimulatorClock.h"
#include "orbis/Clock.h"

#include <memory>

namespace Kelo::AppTests {

class AppSimFixture : public DriverTests::SimFixture {
protected:
  void SetUp() override
  {
    SimFixture::SetUp();
    m_clock = std::make_unique<DeviceSim::SimulatorClock>(*m_server);
    m_scope = std::make_unique<Orbis::ScopedClock>(*m_clock);
  }
  void TearDown() override
  {
    m_scope.reset();
    SimFixture::TearDown();
  }

  static DeviceSim::UnitConfig unit(const char* serial, uint16_t release, bool dfuMode = false)
  {
    DeviceSim::UnitConfig config;
    config.serial = serial;
    config.release = release;
    config.startInDfuMode = dfuMode;
    return config;
  }
  // How many requests of a kind the unit has seen.
  size_t count(size_t unitIndex, Driver::Dfu::eRequest request)
  {
    size_t n = 0;
    for (const auto& record : m_server->requestLog(unitIndex))
      n += record.request == request ? 1 : 0;
    return n;
  }

  std::unique_ptr<DeviceSim::SimulatorClock> m_clock;
  std::unique_ptr<Orbis::ScopedClock> m_scope;
};

} // namespace Kelo::AppTests
