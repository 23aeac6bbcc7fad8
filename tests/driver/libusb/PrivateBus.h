#pragma once
// A sim bus of the test's own (KELO_USB_SIM_DIR points at it while it lives) with an in-process
// simulator serving it.

#include "tests/driver/TestImages.h"
#include "tools/vtr-device-sim/SimServer.h"

#include <chrono>
#include <memory>
#include <optional>

namespace Kelo::DriverTests {

class PrivateBus {
public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool started() const { return m_started; }
  const std::string& error() const { return m_error; }
  DeviceSim::SimServer& server() { return *m_server; }
  const std::filesystem::path& folder() const { return m_folder.path(); }

private:
  TemporaryFolder m_folder;
  std::unique_ptr<DeviceSim::SimServer> m_server;
  bool m_started = false;
  std::string m_error;
};

} // namespace Kelo::DriverTests
