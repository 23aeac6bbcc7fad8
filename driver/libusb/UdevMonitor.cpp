#include "driver/libusb/UdevMonitor.h"

#include <libudev.h>

namespace Kelo::Driver {

std::unique_ptr<UdevMonitor> UdevMonitor::create()
{
  udev* context = udev_new();
  if (!context)
    return nullptr;
  // "udev" rather than "kernel": the announcement comes once udev has applied its rules, so the
  // device node already has the permissions the rule gives.
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
      udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0) {
    if (monitor)
      udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::unique_ptr<UdevMonitor>(new UdevMonitor(context, monitor));
}

UdevMonitor::UdevMonitor(udev* context, udev_monitor* monitor) : m_udev(context), m_monitor(monitor) {}

UdevMonitor::~UdevMonitor()
{
  udev_monitor_unref(m_monitor);
  udev_unref(m_udev);
}

int UdevMonitor::fd() const
{
  return udev_monitor_get_fd(m_monitor);
}

void UdevMonitor::drain()
{
  // The monitor's socket is non-blocking: this ends when nothing more is waiting. The count
  // bounds it should devices keep coming.
  for (int i = 0; i < 1024; ++i) {
    udev_device* device = udev_monitor_receive_device(m_monitor);
    if (!device)
      return;
    udev_device_unref(device);
  }
}

} // namespace Kelo::Driver
