#pragma once
// USB port paths as the kernel names devices under /sys/bus/usb/devices ("1-2.3").

#include <string_view>

namespace Kelo::Driver {

// A bus number, '-', then one port number per hub level joined by '.', at most seven levels deep
// (USB 2.0 §4.1.1: five hubs below the root hub, and the root hub's own port).
bool isPortPath(std::string_view text);

} // namespace Kelo::Driver
