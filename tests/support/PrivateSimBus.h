#pragma once
// A sim bus of the test's own (KELO_USB_SIM_DIR points at it while it lives) with an in-process
// simulator serving it, and a private runtime folder (XDG_RUNTIME_DIR) for the programs using it.
// SimFixture holds one for each test; programs with their own main hold one themselves.

#include "tests/support/TestImages.h"
#include "tools/vtr-device-sim/SimServer.h"

#include <memory>
#include <optional>
#include <string>

namespace Kelo::TestSupport {

class PrivateSimBus {
public:
  PrivateSimBus();
  ~PrivateSimBus();
  PrivateSimBus(const PrivateSimBus&) = delete;
  PrivateSimBus& operator=(const PrivateSimBus&) = delete;

  bool started() const { return m_started; }
  const std::string& error() const { return m_error; }
  DeviceSim::SimServer& server() { return *m_server; }
  const std::filesystem::path& folder() const { return m_folder.path(); }
  // Stops the simulator early (before a virtual clock it reads goes away); idempotent.
  void stopServer() { m_server.reset(); }

private:
  TemporaryFolder m_folder;
  std::unique_ptr<DeviceSim::SimServer> m_server;
  bool m_started = false;
  std::string m_error;
  std::optional<std::string> m_previousRuntime;
};

} // namespace Kelo::TestSupport
