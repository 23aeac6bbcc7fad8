/*
 * Decodes raw descriptor bytes from a device into the driver's structures, checking lengths before
 * any field is read. The device descriptor is read at fixed offsets, and a configuration by
 * walking its chained descriptors. A string descriptor is read as UTF-16LE units. word reads a
 * little-endian 16-bit value with no bounds check of its own, so every caller checks lengths
 * first.
 */
#include "driver/Descriptors.h"

#include "driver/Usb.h"
#include "orbis/Utf.h"

#include <algorithm>

namespace Kelo::Driver {

namespace {

uint16_t word(std::span<const uint8_t> bytes, size_t at)
{
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

std::optional<tDeviceDescriptor> parseDeviceDescriptor(std::span<const uint8_t> bytes)
{
  // bLength may exceed 18 but not fall below it, and bDescriptorType must be the device type.
  if (bytes.size() < Usb::kDeviceDescriptorLength || bytes[0] < Usb::kDeviceDescriptorLength ||
      bytes[1] != Usb::kDeviceDescriptor)
    return std::nullopt;
  tDeviceDescriptor device;
  device.bcdUSB = word(bytes, 2);
  device.deviceClass = bytes[4];
  device.vendorId = word(bytes, 8);
  device.productId = word(bytes, 10);
  device.bcdDevice = word(bytes, 12);
  device.iManufacturer = bytes[14];
  device.iProduct = bytes[15];
  device.iSerialNumber = bytes[16];
  device.numConfigurations = bytes[17];
  return device;
}

std::optional<std::vector<tInterfaceDescriptor>> parseConfiguration(std::span<const uint8_t> bytes)
{
  // wTotalLength must equal the byte count exactly; for example, three 9-byte descriptors need a
  // total of 27.
  if (bytes.size() < 9 || bytes[0] < 9 || bytes[1] != Usb::kConfigurationDescriptor || word(bytes, 2) != bytes.size())
    return std::nullopt;
  std::vector<tInterfaceDescriptor> interfaces;
  // The walk starts after the configuration header, whose own bLength may exceed 9.
  for (size_t at = bytes[0]; at < bytes.size();) {
    const size_t length = bytes[at];
    // A length under 2 would stall the walk or hide the type byte, and one running past the end
    // rejects the whole configuration.
    if (length < 2 || at + length > bytes.size())
      return std::nullopt;
    const auto descriptor = bytes.subspan(at, length);
    const uint8_t type = descriptor[1];
    // An interface descriptor shorter than 9 bytes is skipped, not rejected.
    if (type == Usb::kInterfaceDescriptor && length >= 9) {
      tInterfaceDescriptor interface;
      interface.number = descriptor[2];
      interface.alternateSetting = descriptor[3];
      interface.interfaceClass = descriptor[5];
      interface.interfaceSubclass = descriptor[6];
      interface.interfaceProtocol = descriptor[7];
      interfaces.push_back(interface);
    } else if (type == Usb::kFunctionalDescriptor && length >= 7 && !interfaces.empty() && interfaces.back().isDfu()) {
      // DFU 1.0 devices end the functional descriptor after wTransferSize.
      tDfuFunctional dfu;
      // A functional descriptor is kept only when the latest interface is DFU (class 0xFE,
      // subclass 1); a later one for the same interface replaces the earlier.
      dfu.attributes = descriptor[2];
      dfu.detachTimeout = word(descriptor, 3);
      dfu.transferSize = word(descriptor, 5);
      // A 7-byte descriptor is taken as DFU 1.0 and given version 0x0100. It still yields
      // detachTimeout from bytes 3–4 and transferSize from bytes 5–6.
      dfu.dfuVersion = length >= 9 ? word(descriptor, 7) : 0x0100;
      interfaces.back().dfu = dfu;
    }
    at += length;
  }
  return interfaces;
}

std::optional<tInterfaceDescriptor> findDfuInterface(const std::vector<tInterfaceDescriptor>& interfaces)
{
  // An interface that is DFU by class but carries no functional descriptor is passed over.
  for (const auto& interface : interfaces)
    if (interface.isDfu() && interface.dfu)
      return interface;
  return std::nullopt;
}

std::optional<std::string> parseStringDescriptor(std::span<const uint8_t> bytes)
{
  if (bytes.size() < 2 || bytes[1] != Usb::kStringDescriptor || bytes[0] < 2)
    return std::nullopt;
  // The length is capped at the bytes supplied and rounded down to even, dropping a trailing half
  // unit. For example, bLength 7 reads units at bytes 2–3 and 4–5.
  const size_t length = std::min<size_t>(bytes[0], bytes.size()) & ~size_t{1};
  std::vector<uint16_t> units;
  units.reserve(length / 2);
  for (size_t at = 2; at + 1 < length; at += 2)
    units.push_back(word(bytes, at));
  // A descriptor holding only its 2-byte header yields an empty string.
  return Orbis::utf16ToUtf8(units);
}

} // namespace Kelo::Driver
