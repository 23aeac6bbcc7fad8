#pragma once
// How devices are selected: the identity-reading kind, the ids required, the interface key. A
// plain record of fixed size, copied by value and buildable at compile time.

#include "bridge2/FixedString.h"

#include <cstdint>
#include <type_traits>

namespace Kelo::Bridge2 {

// How a candidate's identity is read (USBDeviceFactory).
enum eFilterKind : uint32_t {
  eFilterKindUsb = 0,     // any USB device: device descriptor, else the path
  eFilterKindDriver = 1,  // a device of the maker's driver: device descriptor
  eFilterKindHid = 2,     // a HID device: HID attributes
  eFilterKindDfu = 3,     // the DFU (or another) interface of the maker's driver: as kind 1
  eFilterKindGuidKey = 4, // a device of the maker's driver named by a GUID key: descriptor, else the path
};

struct USBDeviceFilter {
  uint32_t kind = 0;
  uint16_t vendorId = 0;        // 0 = any
  uint16_t productId = 0;       // 0 = any
  FixedString<39> interfaceKey; // a magic key or a braced interface class GUID (38 characters)
  FixedString<53> className;    // the device object class on another platform; carried, not used

  friend constexpr bool operator==(const USBDeviceFilter&, const USBDeviceFilter&) = default;
};

static_assert(std::is_trivially_copyable_v<USBDeviceFilter>);
static_assert(sizeof(USBDeviceFilter) == 4 + 2 + 2 + 40 + 54 + 2); // two bytes of tail padding

} // namespace Kelo::Bridge2
