#pragma once
// Device interface classes the driver registers devices under, with their GUIDs. The standard USB
// device class and the HID class keep the values other systems know them by; the maker's three
// classes have GUIDs of our own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelo::Driver {

// A GUID in its usual field layout (Data1..Data4), compared field by field.
struct tGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  friend bool operator==(const tGuid&, const tGuid&) = default;
};

// "{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9}": braces, lower-case hexadecimal digits.
std::string guidText(const tGuid& guid);
// Parses the braced registry form (either case); nothing for any other text.
std::optional<tGuid> parseGuid(std::string_view text);

enum class eInterfaceClass {
  eUsbDevice, // every device
  eHid,       // devices with a HID interface
  eKeloDfu,   // the maker's devices with a DFU interface, in run-time or DFU mode
  eKeloIap,   // the maker's devices running their application (DFU run-time interface)
  eKeloBd,    // the maker's devices in DFU mode (the boot loader)
};

inline constexpr std::array kAllInterfaceClasses{eInterfaceClass::eUsbDevice, eInterfaceClass::eHid,
                                                 eInterfaceClass::eKeloDfu, eInterfaceClass::eKeloIap,
                                                 eInterfaceClass::eKeloBd};

const tGuid& classGuid(eInterfaceClass interfaceClass);
// Short name shown by tools: "usb", "hid", "kelodfu", "keloiap", "kelobd".
const char* className(eInterfaceClass interfaceClass);
std::optional<eInterfaceClass> classFromGuid(const tGuid& guid);
// The class named by a magic key ("usb-guid-magic", "hid-guid-magic", "kelodfu-guid-magic",
// "keloiap-guid-magic", "kelobd-guid-magic"), by a short name, or by the braced GUID text.
std::optional<eInterfaceClass> classFromKey(std::string_view key);

} // namespace Kelo::Driver
