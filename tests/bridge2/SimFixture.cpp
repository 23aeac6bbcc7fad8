/*
 * Gives each test a fresh temporary folder holding a simulated bus, publishes the bus to the
 * driver through KELO_USB_SIM_DIR, and runs a SimServer on it until TearDown. plug adds a unit to
 * that server; pathOf finds the unit among the driver registry's present interfaces by the
 * instance name "sim." plus its socket name.
 */
#include "tests/bridge2/SimFixture.h"

#include "driver/InterfaceRegistry.h"

#include <cstdlib>

namespace Kelo::Bridge2Tests {

void SimFixture::SetUp()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "bridge2-sim-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  m_folder = pattern;
  const auto bus = m_folder / "bus";
  setenv("KELO_USB_SIM_DIR", bus.c_str(), 1);
  m_server = std::make_unique<DeviceSim::SimServer>(bus);
  std::string error;
  ASSERT_TRUE(m_server->start(error)) << error;
}

void SimFixture::TearDown()
{
  // The server is destroyed before its bus folder is removed.
  m_server.reset();
  unsetenv("KELO_USB_SIM_DIR");
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

size_t SimFixture::plug(const DeviceSim::UnitConfig& config)
{
  return m_server->addUnit(config);
}

std::string SimFixture::pathOf(size_t unit, Driver::eInterfaceClass interfaceClass)
{
  const auto status = m_server->unitStatus(unit);
  if (!status.plugged)
    return {};
  Driver::InterfaceRegistry registry;
  for (const auto& interface : registry.present(interfaceClass))
    if (interface.instance == "sim." + status.socketName)
      return interface.path;
  return {};
}

} // namespace Kelo::Bridge2Tests
