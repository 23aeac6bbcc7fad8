#pragma once
// Connects the driver's interface registry to Orbis's device notifications, so that interface
// arrivals and removals reach DeviceNotificationListener objects as interface broadcasts.

#include "driver/InterfaceClass.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kelo::Bridge2 {

// Adds the registry as a notification source, once per process, then delivers the changes it
// has not yet reported, so that a watcher which lists the present interfaces next misses nothing
// and hears nothing twice. On the thread that serves Orbis's event sources. False when the driver
// cannot watch its buses.
bool attachDriverNotifications();

// The GUID in its usual memory layout (little-endian first three fields), as broadcasts carry it.
std::array<uint8_t, 16> guidBytes(const Driver::tGuid& guid);

// The paths of the interfaces of a class present now.
std::vector<std::string> presentInterfacePaths(const Driver::tGuid& classGuid);

} // namespace Kelo::Bridge2
