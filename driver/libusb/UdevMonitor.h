#pragma once
// Arrivals and removals of USB devices as udev announces them, through a pollable descriptor.

#include <memory>

struct udev;
struct udev_monitor;

namespace Kelo::Driver {

class UdevMonitor {
public:
  // Null when udev cannot be reached (no udev on this system).
  static std::unique_ptr<UdevMonitor> create();
  ~UdevMonitor();
  UdevMonitor(const UdevMonitor&) = delete;
  UdevMonitor& operator=(const UdevMonitor&) = delete;

  // Readable when a USB device has arrived or left.
  int fd() const;
  // Consumes the announcements waiting; does not block.
  void drain();

private:
  UdevMonitor(udev* context, udev_monitor* monitor);

  udev* const m_udev;
  udev_monitor* const m_monitor;
};

} // namespace Kelo::Driver
