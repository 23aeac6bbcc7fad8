#pragma once
// The "libusb" transport: the maker's devices on the machine's USB buses, through libusb-1.0.
// Instances are "libusb.<bus>-<address>": a device that enumerates again (after DETACH, after a
// reboot) gets a new address and so a new instance, as a re-plugged sim unit gets a new name.
// Arrivals and removals come from udev and, where libusb offers it, from libusb's own hotplug
// (which also serves systems without udev); each watch (LibusbWatch.h) hears of both.

#include "driver/ITransport.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Kelo::Driver {

class LibusbClaim;
class LibusbContext;
class LibusbWatchList;

class LibusbTransport : public ITransport {
public:
  LibusbTransport();
  ~LibusbTransport() override;
  LibusbTransport(const LibusbTransport&) = delete;
  LibusbTransport& operator=(const LibusbTransport&) = delete;

  const char* name() const override { return "libusb"; }
  // The maker's devices (by vendor id) with their descriptors as libusb cached them at
  // enumeration; listing opens no device, so it needs no permission.
  std::vector<tTransportDeviceEntry> listDevices() override;
  // 2 no such device, 5 the device node may not be opened (the udev rule is missing), 32 another
  // program has claimed it, 1167 the device left the bus. Opens of one device in this process
  // share one libusb handle and its claim (LibusbClaim.h).
  std::unique_ptr<ITransportDevice> open(std::string_view instance, uint32_t& error) override;
  // The port path from libusb's view of the bus; the node is usbfs's /dev/bus/usb/BBB/DDD.
  tDeviceLocation locate(std::string_view instance) override;
  int notificationFd() override;
  void drainNotifications() override;
  // Each watcher gets a udev monitor and a hotplug event of its own. Null when libusb could not
  // start.
  std::unique_ptr<ITransportWatch> openWatch() override;

private:
  // The context to list and open devices in: the transport's own while udevd keeps libusb's
  // device list current, else a fresh one, whose start scans the buses as they are now
  // (UdevDaemon.h). Null when libusb cannot start.
  std::shared_ptr<LibusbContext> currentContext() const;

  std::shared_ptr<LibusbContext> m_context; // null: libusb could not start, no devices
  const std::shared_ptr<LibusbWatchList> m_watches;
  std::mutex m_mutex;
  bool m_hotplugTried = false; // guarded by m_mutex
  bool m_hotplugRegistered = false;
  int m_hotplugHandle = 0;
  std::unique_ptr<ITransportWatch> m_shared;                  // behind notificationFd(), made on first use
  std::map<std::string, std::weak_ptr<LibusbClaim>> m_claims; // by instance; guarded by m_mutex
};

} // namespace Kelo::Driver
