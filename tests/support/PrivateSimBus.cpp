#include "tests/support/PrivateSimBus.h"

#include <cstdlib>

namespace Kelo::TestSupport {

PrivateSimBus::PrivateSimBus()
{
  const auto bus = m_folder.path() / "bus";
  setenv("KELO_USB_SIM_DIR", bus.c_str(), 1);
  m_server = std::make_unique<DeviceSim::SimServer>(bus);
  m_started = m_server->start(m_error);
}

PrivateSimBus::~PrivateSimBus()
{
  m_server.reset();
  unsetenv("KELO_USB_SIM_DIR");
}

} // namespace Kelo::TestSupport
