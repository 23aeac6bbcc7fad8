#pragma once
// What the usbredir device side announces about a device before its first transfer: the connect
// record (speed, class, ids, release), the interfaces and the endpoints, all read from the
// device's own descriptors (USB 2.0 §9.6), so that the emulated host controller routes each
// endpoint's traffic as the real device would need.

#include <usbredirproto.h>

#include <cstdint>
#include <optional>
#include <span>

namespace Kelo::UsbredirBridge {

struct tRedirDeviceShape {
  usb_redir_device_connect_header connect{};
  usb_redir_interface_info_header interfaces{};
  usb_redir_ep_info_header endpoints{};
};

// The endpoint slot of an address in the endpoint record: OUT endpoints 0-15, IN endpoints 16-31.
inline constexpr uint8_t endpointSlot(uint8_t address)
{
  return static_cast<uint8_t>(((address & 0x80) >> 3) | (address & 0x0F));
}

// Reads the 18-byte device descriptor and the whole configuration. Nothing when the descriptors
// are cut short or malformed, or when they name more interfaces or endpoints than usbredir
// carries.
std::optional<tRedirDeviceShape> describeDevice(std::span<const uint8_t> deviceDescriptor,
                                                std::span<const uint8_t> configuration, uint8_t speed);

} // namespace Kelo::UsbredirBridge
