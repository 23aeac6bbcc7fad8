#pragma once
// Descriptor reads issued straight on a driver handle, outside any USBDevice: the open path of
// USBDevice and the identity probes of enumeration use them.

#include "bridge2/USBDeviceInfo.h"
#include "driver/DeviceHandle.h"

#include <cstdint>
#include <string>

namespace Kelo::Bridge2 {

// The device descriptor (USB 2.0 §9.6.1): ids and bcdDevice, and with strings the product,
// manufacturer and serial number (a string that is absent or cannot be read is cleared). False
// without a handle or when fewer than 18 bytes come back.
bool readDeviceDescriptor(Driver::DeviceHandle* handle, USBDeviceInfo& info, bool withStrings);

// String descriptor `index` in US English (USB 2.0 §9.6.7). False, with the text cleared, when the
// read fails or returns fewer than 4 bytes.
bool readStringDescriptor(Driver::DeviceHandle* handle, uint8_t index, std::string& text);

} // namespace Kelo::Bridge2
