#pragma once
// The "libusb" transport: the maker's devices on the machine's USB buses, through libusb-1.0.
// Instances are "libusb.<bus>-<address>": a device that enumerates again (after DETACH, after a
// reboot) gets a new address and so a new instance, as a re-plugged sim unit gets a new name.
// Arrivals and removals come from udev and, where libusb offers it, from libusb's own hotplug
// (which also serves systems without udev); either makes notificationFd() readable.

#include "driver/ITransport.h"

#include <memory>
#include <mutex>

namespace Kelo::Driver {

class LibusbContext;
class UdevMonitor;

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
  // 2 no such device, 5 the device node may not be opened (the udev rule is missing), 1167 the
  // device left the bus.
  std::unique_ptr<ITransportDevice> open(std::string_view instance, uint32_t& error) override;
  int notificationFd() override;
  void drainNotifications() override;

  // Signals notificationFd(); called from libusb's hotplug callback.
  void announce();

private:
  void watch(); // called with m_mutex held

  std::shared_ptr<LibusbContext> m_context; // null: libusb could not start, no devices
  std::mutex m_mutex;
  bool m_watching = false;
  int m_epoll = -1;
  int m_hotplugEvent = -1;
  int m_hotplugHandle = 0;
  bool m_hotplugRegistered = false;
  std::unique_ptr<UdevMonitor> m_udev;
};

} // namespace Kelo::Driver
