#pragma once
// USB 2.0 chapter 9 values the driver and the simulated controller share: the SETUP packet and
// the standard requests and descriptor types they use.

#include <cstdint>

namespace Kelo::Driver::Usb {

// USB 2.0 §9.3: the 8-byte SETUP packet, little-endian on the wire.
struct tSetupPacket {
  uint8_t bmRequestType = 0; // bit 7 direction, bits 5-6 type, bits 0-4 recipient
  uint8_t bRequest = 0;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
  uint16_t wLength = 0;

  bool deviceToHost() const { return (bmRequestType & 0x80) != 0; }
  friend bool operator==(const tSetupPacket&, const tSetupPacket&) = default;
};

inline constexpr uint8_t kDirectionIn = 0x80;
inline constexpr uint8_t kTypeStandard = 0x00;
inline constexpr uint8_t kTypeClass = 0x20;
inline constexpr uint8_t kTypeVendor = 0x40;
inline constexpr uint8_t kRecipientDevice = 0x00;
inline constexpr uint8_t kRecipientInterface = 0x01;

// USB 2.0 §9.4 standard request codes.
inline constexpr uint8_t kGetStatus = 0;
inline constexpr uint8_t kGetDescriptor = 6;
inline constexpr uint8_t kGetConfiguration = 8;
inline constexpr uint8_t kSetConfiguration = 9;

// USB 2.0 §9.4 descriptor types, plus the class-specific "functional" type that HID and DFU share.
inline constexpr uint8_t kDeviceDescriptor = 1;
inline constexpr uint8_t kConfigurationDescriptor = 2;
inline constexpr uint8_t kStringDescriptor = 3;
inline constexpr uint8_t kInterfaceDescriptor = 4;
inline constexpr uint8_t kEndpointDescriptor = 5;
inline constexpr uint8_t kFunctionalDescriptor = 0x21;

inline constexpr uint8_t kDeviceDescriptorLength = 18;
inline constexpr uint16_t kLanguageEnglishUS = 0x0409;

inline constexpr uint8_t kClassHid = 0x03;
inline constexpr uint8_t kClassApplicationSpecific = 0xFE;
inline constexpr uint8_t kSubclassDfu = 0x01;

} // namespace Kelo::Driver::Usb
