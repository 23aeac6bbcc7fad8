#pragma once
// The "sim" transport: devices of the sim bus (SimWireProtocol.h), watched with inotify
// (SimWatch.h).

#include "driver/ITransport.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace Kelo::Driver {

class SimConnection;

class SimTransport : public ITransport {
public:
  SimTransport();
  ~SimTransport() override;
  SimTransport(const SimTransport&) = delete;
  SimTransport& operator=(const SimTransport&) = delete;

  const char* name() const override { return "sim"; }
  std::vector<tTransportDeviceEntry> listDevices() override;
  // Connects and claims the unit for this process (SimConnection::claim).
  std::unique_ptr<ITransportDevice> open(std::string_view instance, uint32_t& error) override;
  // Connects without claiming, as opening a device node does: descriptors can be read, and the
  // caller claims when it means to use the unit. Null with 2 (not present) or 5 (the bus folder
  // is unsafe).
  std::unique_ptr<SimConnection> connect(std::string_view instance, uint32_t& error);
  // The port path is part of the unit's socket name (SimBusFolder.h); the node is the socket.
  tDeviceLocation locate(std::string_view instance) override;
  int notificationFd() override;
  void drainNotifications() override;
  // Each watcher gets an inotify watch of its own.
  std::unique_ptr<ITransportWatch> openWatch() override;

private:
  std::mutex m_mutex;
  std::unique_ptr<ITransportWatch> m_shared; // behind notificationFd(), made on first use
  // Descriptors of the devices seen, by socket name: a name is used for one plug only, so what
  // was read once stays true while the name exists.
  std::map<std::string, tTransportDeviceEntry> m_known;
  std::filesystem::path m_knownFolder;
};

} // namespace Kelo::Driver
