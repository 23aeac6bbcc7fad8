#pragma once
// Reading a candidate device's identity the way a filter kind asks for it.

#include "bridge2/USBDeviceInfo.h"

#include <cstdint>
#include <string_view>

namespace Kelo::Driver {
class DeviceHandle;
}

namespace Kelo::Bridge2 {

// The HID attributes (vendor id, product id, version number) and with strings the manufacturer,
// product and serial number, each cleared when it cannot be read. False without a handle or when
// the attributes cannot be read.
bool readHidInfo(Driver::DeviceHandle* handle, USBDeviceInfo& info, bool withStrings);

// Opens the path and reads its identity by filter kind: kinds 0 and 4 the device descriptor, else
// the ids of the path (true only when no strings were asked for); kinds 1 and 3 the device
// descriptor; kind 2 the HID attributes. Other kinds: false. With `openError`, the driver's error
// code of opening the path (0 when it opened, or when the kind opens nothing) goes there.
bool readDeviceInfo(std::string_view path, uint32_t kind, USBDeviceInfo& info, bool withStrings,
                    uint32_t* openError = nullptr);

} // namespace Kelo::Bridge2
