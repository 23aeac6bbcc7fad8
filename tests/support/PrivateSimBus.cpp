#include "tests/support/PrivateSimBus.h"

#include <sys/stat.h>

#include <cstdlib>

namespace Kelo::TestSupport {

PrivateSimBus::PrivateSimBus()
{
  const auto bus = m_folder.path() / "bus";
  setenv("KELO_USB_SIM_DIR", bus.c_str(), 1);
  // The bus's units have serial numbers that other tests' buses use too: the locks that keep two
  // updates off one unit belong to this bus alone.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
    m_previousRuntime = runtime;
  const auto runtime = m_folder.path() / "runtime";
  ::mkdir(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  m_server = std::make_unique<DeviceSim::SimServer>(bus);
  m_started = m_server->start(m_error);
}

PrivateSimBus::~PrivateSimBus()
{
  m_server.reset();
  unsetenv("KELO_USB_SIM_DIR");
  if (m_previousRuntime)
    setenv("XDG_RUNTIME_DIR", m_previousRuntime->c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

} // namespace Kelo::TestSupport
