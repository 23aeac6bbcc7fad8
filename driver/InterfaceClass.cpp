/*
 * Converts GUIDs to and from their braced 38-character text form, and maps each interface class to
 * its GUID and short name and back again. parseGuid moves one shared cursor through expect and
 * readHex, each of which stops and fails at the first missing or wrong character. classFromKey
 * accepts a short name, that name with "-guid-magic" appended, or GUID text; GUID text is resolved
 * through classFromGuid.
 */
#include "driver/InterfaceClass.h"

#include <cstdio>

namespace Kelo::Driver {

namespace {

constexpr tGuid kUsbDeviceGuid{0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
constexpr tGuid kHidGuid{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
constexpr tGuid kKeloDfuGuid{0x6E2B41C7, 0x0F53, 0x4D7A, {0x9B, 0x28, 0x3C, 0x1A, 0x5E, 0x07, 0xD4, 0xB9}};
constexpr tGuid kKeloIapGuid{0xB3A9D2E4, 0x71C8, 0x4F06, {0xA5, 0xE1, 0x8D, 0x2F, 0x6C, 0x90, 0x47, 0xAA}};
constexpr tGuid kKeloBdGuid{0x0C7E5F18, 0x92AB, 0x4E3D, {0xB4, 0x6F, 0xE5, 0xA1, 0xD3, 0x8C, 0x2F, 0x71}};

int hexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Reads exactly `digits` hex digits from `at`, most significant first, and advances `at` past each
// one; for example "1f" with digits 2 gives 0x1F. On short or non-hex input it returns false, with
// `at` on the bad position and `value` only partly built.
bool readHex(std::string_view text, size_t& at, int digits, uint64_t& value)
{
  value = 0;
  for (int i = 0; i < digits; ++i, ++at) {
    if (at >= text.size())
      return false;
    const int digit = hexValue(text[at]);
    if (digit < 0)
      return false;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return true;
}

bool expect(std::string_view text, size_t& at, char c)
{
  if (at >= text.size() || text[at] != c)
    return false;
  ++at;
  return true;
}

} // namespace

std::string guidText(const tGuid& guid)
{
  // Holds 38 characters plus the terminating null. Every field is printed at a fixed width that
  // its type cannot exceed, so the text is always exactly 38 characters long.
  char text[39];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", guid.data1, guid.data2,
                guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                guid.data4[6], guid.data4[7]);
  return text;
}

std::optional<tGuid> parseGuid(std::string_view text)
{
  // The fields below consume exactly 38 characters (1+8+1+4+1+4+1+4+1+12+1). Checking the length
  // first therefore means nothing can follow the closing brace.
  if (text.size() != 38)
    return std::nullopt;
  tGuid guid;
  size_t at = 0;
  uint64_t value = 0;
  if (!expect(text, at, '{') || !readHex(text, at, 8, value))
    return std::nullopt;
  guid.data1 = static_cast<uint32_t>(value);
  if (!expect(text, at, '-') || !readHex(text, at, 4, value))
    return std::nullopt;
  guid.data2 = static_cast<uint16_t>(value);
  if (!expect(text, at, '-') || !readHex(text, at, 4, value))
    return std::nullopt;
  guid.data3 = static_cast<uint16_t>(value);
  if (!expect(text, at, '-'))
    return std::nullopt;
  // data4 is written as two bytes, a dash, then six bytes; the i == 2 test places that dash.
  for (int i = 0; i < 8; ++i) {
    if (i == 2 && !expect(text, at, '-'))
      return std::nullopt;
    if (!readHex(text, at, 2, value))
      return std::nullopt;
    guid.data4[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
  }
  if (!expect(text, at, '}'))
    return std::nullopt;
  return guid;
}

const tGuid& classGuid(eInterfaceClass interfaceClass)
{
  switch (interfaceClass) {
  case eInterfaceClass::eUsbDevice: return kUsbDeviceGuid;
  case eInterfaceClass::eHid: return kHidGuid;
  case eInterfaceClass::eKeloDfu: return kKeloDfuGuid;
  case eInterfaceClass::eKeloIap: return kKeloIapGuid;
  case eInterfaceClass::eKeloBd: return kKeloBdGuid;
  }
  // Reached only for a value outside the listed enumerators, which falls back to the USB device
  // class.
  return kUsbDeviceGuid;
}

const char* className(eInterfaceClass interfaceClass)
{
  switch (interfaceClass) {
  case eInterfaceClass::eUsbDevice: return "usb";
  case eInterfaceClass::eHid: return "hid";
  case eInterfaceClass::eKeloDfu: return "kelodfu";
  case eInterfaceClass::eKeloIap: return "keloiap";
  case eInterfaceClass::eKeloBd: return "kelobd";
  }
  // Same fallback as classGuid, so a stray value names the USB device class.
  return "usb";
}

// Searches the classes in kAllInterfaceClasses order and returns the first whose GUID equals all
// four fields.
std::optional<eInterfaceClass> classFromGuid(const tGuid& guid)
{
  for (eInterfaceClass candidate : kAllInterfaceClasses)
    if (classGuid(candidate) == guid)
      return candidate;
  return std::nullopt;
}

std::optional<eInterfaceClass> classFromKey(std::string_view key)
{
  for (eInterfaceClass candidate : kAllInterfaceClasses) {
    const std::string name = className(candidate);
    // The match is exact and case-sensitive: "hid" and "hid-guid-magic" both give eHid, but "HID"
    // falls through to GUID parsing and fails.
    if (key == name || key == name + "-guid-magic")
      return candidate;
  }
  // Text that parses as a GUID but matches no class's GUID still yields nothing, by way of
  // classFromGuid.
  if (auto guid = parseGuid(key))
    return classFromGuid(*guid);
  return std::nullopt;
}

} // namespace Kelo::Driver
