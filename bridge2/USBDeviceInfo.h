#pragma once
// What a USB device is: its ids, release and strings.

#include <cstdint>
#include <string>

namespace Kelo::Bridge2 {

struct USBDeviceInfo {
  uint16_t vendorId = 0;    // idVendor
  uint16_t productId = 0;   // idProduct
  uint16_t revision = 0;    // bcdDevice (HID: the version number)
  std::string manufacturer; // UTF-8; empty when the device has none
  std::string product;
  std::string serialNumber;

  friend bool operator==(const USBDeviceInfo&, const USBDeviceInfo&) = default;
};

// Fills vendor id, product id and revision from a device interface path
// ("...#vid_ce1a&pid_4c50&rev_0180#..."), leaving the strings untouched. A marker that is missing
// or has fewer than four characters after it gives 0. Always true.
bool parseDevicePath(std::string_view path, USBDeviceInfo& info);

} // namespace Kelo::Bridge2
