/*
 * Each PrivateBus gets its own bus folder, points KELO_USB_SIM_DIR there while it lives, and runs
 * a simulator serving it.
 */
#include "tests/driver/libusb/PrivateBus.h"

#include <cstdlib>

namespace Kelo::DriverTests {

PrivateBus::PrivateBus()
{
  const auto bus = m_folder.path() / "bus";
  setenv("KELO_USB_SIM_DIR", bus.c_str(), 1);
  m_server = std::make_unique<DeviceSim::SimServer>(bus);
  m_started = m_server->start(m_error);
}

PrivateBus::~PrivateBus()
{
  m_server.reset();
  unsetenv("KELO_USB_SIM_DIR");
}

} // namespace Kelo::DriverTests
