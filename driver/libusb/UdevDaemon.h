#pragma once
// Whether udevd runs on this machine. A libusb built for udev learns of devices that arrive after
// its context started only through udevd's events; without udevd its device list stays as its
// initial scan of sysfs found it, so a device that enumerates again (after DETACH, after a
// reboot) never appears in it.

namespace Kelo::Driver {

// True when udevd answers on its control socket (/run/udev/control).
bool udevDaemonRunning();

} // namespace Kelo::Driver
