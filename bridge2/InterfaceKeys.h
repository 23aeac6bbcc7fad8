#pragma once
// The interface keys of device filters: which device interface class a filter's key names.

#include "bridge2/USBDeviceFilter.h"
#include "driver/InterfaceClass.h"

#include <string_view>

namespace Kelo::Bridge2 {

inline constexpr std::string_view kUsbGuidMagic = "usb-guid-magic";         // the standard USB device class
inline constexpr std::string_view kHidGuidMagic = "hid-guid-magic";         // the HID class
inline constexpr std::string_view kKeloDfuGuidMagic = "kelodfu-guid-magic"; // the maker's DFU class
inline constexpr std::string_view kKeloIapGuidMagic = "keloiap-guid-magic"; // the maker's run-time class
inline constexpr std::string_view kKeloBdGuidMagic = "kelobd-guid-magic";   // the maker's boot-loader class

using GUID = Driver::tGuid;

bool isMagicInterfaceKey(std::string_view key);

// The interface class GUID a filter's key names: a magic key's class, or the key parsed as a
// braced GUID text. False, leaving `guid` as it was, for a key that is neither.
bool interfaceClassGuid(const USBDeviceFilter& filter, GUID& guid);

// The two GUID keys (besides any kind-4 filter) for which enumeration checks the ids: the texts
// of the maker's run-time and boot-loader classes.
bool isIdCheckingGuidKey(std::string_view key);

} // namespace Kelo::Bridge2
