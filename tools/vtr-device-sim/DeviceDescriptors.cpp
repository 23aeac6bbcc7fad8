/*
 * Builds the byte images of a simulated controller's descriptors from its UnitConfig: a run-time
 * configuration with a keyboard interface and a DFU run-time interface, or a DFU-mode
 * configuration with the DFU interface alone. Multi-byte fields go through put16, and the
 * configuration's total length is patched in once all its parts are appended.
 */
#include "tools/vtr-device-sim/DeviceDescriptors.h"

#include "driver/Dfu.h"
#include "driver/Usb.h"
#include "driver/VendorIds.h"
#include "orbis/Utf.h"

namespace Kelo::DeviceSim {

namespace Usb = Driver::Usb;
namespace Dfu = Driver::Dfu;

namespace {

// Appends value little-endian, as USB fields are laid out: 0x0200 becomes 0x00 then 0x02.
void put16(std::vector<uint8_t>& bytes, uint16_t value)
{
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// An interface descriptor with alternate setting 0 and no endpoints, followed by the DFU
// functional descriptor whose attributes, detach timeout and transfer size come from the unit's
// DFU settings.
void dfuInterface(std::vector<uint8_t>& bytes, const UnitConfig& unit, uint8_t number, uint8_t protocol)
{
  bytes.insert(bytes.end(), {9, Usb::kInterfaceDescriptor, number, 0, 0, Usb::kClassApplicationSpecific,
                             Usb::kSubclassDfu, protocol, kDfuInterfaceString});
  bytes.insert(bytes.end(), {Dfu::kFunctionalDescriptorLength, Usb::kFunctionalDescriptor, unit.dfu.attributes()});
  put16(bytes, unit.dfu.detachTimeoutMs);
  put16(bytes, unit.dfu.transferSize);
  put16(bytes, Dfu::kDfuVersion);
}

} // namespace

std::vector<uint8_t> deviceDescriptor(const UnitConfig& unit, bool dfuMode, uint16_t release)
{
  std::vector<uint8_t> bytes{Usb::kDeviceDescriptorLength, Usb::kDeviceDescriptor};
  put16(bytes, 0x0200);
  bytes.insert(bytes.end(), {0, 0, 0, 64});
  put16(bytes, Driver::kVendorId);
  // The vendor ID is the same in both modes; only the product ID depends on dfuMode.
  put16(bytes, dfuMode ? Driver::dfuModeProductId(unit.productId()) : unit.productId());
  put16(bytes, release);
  bytes.insert(bytes.end(), {kManufacturerString, kProductString, kSerialString, 1});
  return bytes;
}

std::vector<uint8_t> configurationDescriptor(const UnitConfig& unit, bool dfuMode)
{
  // Bytes 2 and 3 hold the total length and stay zero until the end; the interface count, 1 or 2,
  // matches the interfaces appended below.
  std::vector<uint8_t> bytes{9, Usb::kConfigurationDescriptor, 0, 0, static_cast<uint8_t>(dfuMode ? 1 : 2), 1, 0, 0xA0,
                             50};
  if (dfuMode) {
    dfuInterface(bytes, unit, kDfuModeInterface, Dfu::kProtocolDfuMode);
  } else {
    // The keyboard: a boot-protocol HID interface with one interrupt IN endpoint.
    bytes.insert(bytes.end(), {9, Usb::kInterfaceDescriptor, kRunTimeHidInterface, 0, 1, Usb::kClassHid, 1, 1, 0});
    // Only the low byte of the report descriptor's size is taken and the high byte is written as
    // 0, so the announced length holds while that descriptor stays under 256 bytes.
    const auto reportLength = static_cast<uint8_t>(hidReportDescriptor().size());
    bytes.insert(bytes.end(),
                 {9, Usb::kFunctionalDescriptor, 0x11, 0x01, 0, 1, kHidReportDescriptorType, reportLength, 0});
    bytes.insert(bytes.end(), {7, Usb::kEndpointDescriptor, 0x81, 0x03, 8, 0, 10});
    dfuInterface(bytes, unit, kRunTimeDfuInterface, Dfu::kProtocolRunTime);
  }
  // Written last, after every interface, HID, endpoint and functional descriptor has been
  // appended, so the length counts them all.
  bytes[2] = static_cast<uint8_t>(bytes.size());
  bytes[3] = static_cast<uint8_t>(bytes.size() >> 8);
  return bytes;
}

std::vector<uint8_t> hidReportDescriptor()
{
  return {
      0x05, 0x01, 0x09, 0x06, 0xA1, 0x01,             // Generic Desktop, Keyboard, Application collection
      0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,             //   Keyboard page, modifier keys
      0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, //   eight 1-bit fields
      0x81, 0x02,                                     //   Input (Data, Variable, Absolute)
      0x95, 0x01, 0x75, 0x08, 0x81, 0x01,             //   reserved byte: Input (Constant)
      0x95, 0x05, 0x75, 0x01, 0x05, 0x08,             //   five LEDs
      0x19, 0x01, 0x29, 0x05, 0x91, 0x02,             //   Output (Data, Variable, Absolute)
      0x95, 0x01, 0x75, 0x03, 0x91, 0x01,             //   LED padding: Output (Constant)
      0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65, //   six key codes 0-101
      0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, //   Input (Data, Array)
      0xC0,                                           // End collection
  };
}

std::optional<std::vector<uint8_t>> stringDescriptor(const UnitConfig& unit, uint8_t index)
{
  std::string text;
  switch (index) {
  case 0: return std::vector<uint8_t>{4, Usb::kStringDescriptor, 0x09, 0x04};
  case kManufacturerString: text = unit.manufacturer; break;
  case kProductString: text = unit.productName(); break;
  case kSerialString: text = unit.serialNumber(); break;
  case kDfuInterfaceString: text = "Vantor DFU"; break;
  default: return std::nullopt;
  }
  auto units = Orbis::utf8ToUtf16(text);
  // 126 units give 2 + 2 × 126 = 254 bytes, the most that fits, so a 130-unit name keeps its first
  // 126.
  units.resize(std::min<size_t>(units.size(), 126)); // bLength is one byte
  if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF)
    units.pop_back(); // the cut split a pair
  std::vector<uint8_t> bytes{static_cast<uint8_t>(2 + 2 * units.size()), Usb::kStringDescriptor};
  for (uint16_t unit16 : units)
    put16(bytes, unit16);
  return bytes;
}

} // namespace Kelo::DeviceSim
