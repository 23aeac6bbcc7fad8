#pragma once
// vtr-devices --factory: the interfaces of one class as the device library finds them, through
// USBDeviceFactory, and with a watch its arrivals and removals as device notifications report them.

#include "driver/InterfaceClass.h"

#include <optional>

namespace Kelo::DeviceTools {

// Lists the interfaces of the class (every class when none is given), then watches for
// `watchSeconds` (none when 0, until interrupted when negative). Returns the exit code.
int runFactoryListing(std::optional<Driver::eInterfaceClass> only, int watchSeconds);

} // namespace Kelo::DeviceTools
