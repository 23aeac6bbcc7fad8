/*
 * Builds the usbredir connect, interface and endpoint records from raw device and configuration
 * descriptors. describeDevice checks both descriptors' headers, fills the connect record from the
 * device descriptor's fixed offsets and gives the default pipe its two control slots. It then
 * walks the configuration descriptor by descriptor, keeping interfaces and endpoints of alternate
 * setting 0 only and skipping every other descriptor type.
 */
#include "tools/vtr-usbredir-bridge/RedirDeviceShape.h"

#include "driver/Usb.h"

namespace Kelo::UsbredirBridge {

namespace Usb = Driver::Usb;

namespace {

// Little-endian, as USB descriptors store words: bytes 0x34 0x12 at `at` give 0x1234.
uint16_t read16(std::span<const uint8_t> bytes, size_t at)
{
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

std::optional<tRedirDeviceShape> describeDevice(std::span<const uint8_t> device, std::span<const uint8_t> configuration,
                                                uint8_t speed)
{
  if (device.size() < Usb::kDeviceDescriptorLength || device[0] != Usb::kDeviceDescriptorLength ||
      device[1] != Usb::kDeviceDescriptor)
    return std::nullopt;
  // The configuration's wTotalLength must equal the bytes given, so the walk below covers exactly
  // the whole configuration.
  if (configuration.size() < 9 || configuration[1] != Usb::kConfigurationDescriptor ||
      read16(configuration, 2) != configuration.size())
    return std::nullopt;

  tRedirDeviceShape shape;
  shape.connect.speed = speed;
  shape.connect.device_class = device[4];
  shape.connect.device_subclass = device[5];
  shape.connect.device_protocol = device[6];
  shape.connect.vendor_id = read16(device, 8);
  shape.connect.product_id = read16(device, 10);
  shape.connect.device_version_bcd = read16(device, 12);

  // Slots that no descriptor names stay marked invalid.
  for (auto& type : shape.endpoints.type)
    type = usb_redir_type_invalid;
  // The default pipe, both directions (USB 2.0 §9.6.1 bMaxPacketSize0).
  for (uint8_t slot : {endpointSlot(0x00), endpointSlot(0x80)}) {
    shape.endpoints.type[slot] = usb_redir_type_control;
    shape.endpoints.max_packet_size[slot] = device[7];
  }

  uint8_t currentInterface = 0;
  bool inAlternate = false;
  for (size_t at = configuration[0]; at < configuration.size();) {
    const size_t length = configuration[at];
    // A length of 0 would never advance the walk, 1 holds no type, and one past the end would read
    // outside the span.
    if (length < 2 || at + length > configuration.size())
      return std::nullopt;
    const uint8_t type = configuration[at + 1];
    if (type == Usb::kInterfaceDescriptor) {
      if (length < 9)
        return std::nullopt;
      currentInterface = configuration[at + 2];
      // Alternate settings share the interface's entry; only setting 0 is active after SET_CONFIGURATION.
      inAlternate = configuration[at + 3] != 0;
      if (!inAlternate) {
        auto& interfaces = shape.interfaces;
        // interface is a byte array, so its sizeof is its number of entries.
        if (interfaces.interface_count >= sizeof interfaces.interface)
          return std::nullopt;
        const uint32_t index = interfaces.interface_count++;
        interfaces.interface[index] = currentInterface;
        interfaces.interface_class[index] = configuration[at + 5];
        interfaces.interface_subclass[index] = configuration[at + 6];
        interfaces.interface_protocol[index] = configuration[at + 7];
      }
    } else if (type == Usb::kEndpointDescriptor && !inAlternate) {
      // Endpoint number 0 is the default pipe, set above, and may not appear in a configuration.
      if (length < 7 || (configuration[at + 2] & 0x0F) == 0)
        return std::nullopt;
      // Offsets per USB 2.0 §9.6.6: address 0x81 goes to slot 17, and the low two bits of
      // bmAttributes are the transfer type.
      const uint8_t slot = endpointSlot(configuration[at + 2]);
      shape.endpoints.type[slot] = configuration[at + 3] & 0x03;
      shape.endpoints.interval[slot] = configuration[at + 6];
      shape.endpoints.interface[slot] = currentInterface;
      shape.endpoints.max_packet_size[slot] = read16(configuration, at + 4);
    }
    at += length;
  }
  return shape;
}

} // namespace Kelo::UsbredirBridge
