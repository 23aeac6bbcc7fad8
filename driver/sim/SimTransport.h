#pragma once
// The "sim" transport: devices of the sim bus (SimWireProtocol.h), watched with inotify.

#include "driver/ITransport.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace Kelo::Driver {

class SimTransport : public ITransport {
public:
  SimTransport();
  ~SimTransport() override;
  SimTransport(const SimTransport&) = delete;
  SimTransport& operator=(const SimTransport&) = delete;

  const char* name() const override { return "sim"; }
  std::vector<tTransportDeviceEntry> listDevices() override;
  std::unique_ptr<ITransportDevice> open(std::string_view instance, uint32_t& error) override;
  int notificationFd() override;
  void drainNotifications() override;

private:
  // Points the inotify watch at the bus folder in force (KELO_USB_SIM_DIR may change between
  // calls in tests); false when the folder is unusable.
  bool watchFolder(const std::filesystem::path& folder);

  std::mutex m_mutex;
  int m_inotify = -1;
  int m_watch = -1;
  std::filesystem::path m_watchedFolder;
  // Descriptors of the devices seen, by socket name: a name is used for one plug only, so what
  // was read once stays true while the name exists.
  std::map<std::string, tTransportDeviceEntry> m_known;
  std::filesystem::path m_knownFolder;
};

} // namespace Kelo::Driver
