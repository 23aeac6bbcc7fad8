#pragma once
// Parsing of the standard descriptors the driver needs: the device descriptor (USB 2.0 §9.6.1)
// and a configuration with its interfaces and DFU functional descriptors (USB 2.0 §9.6.3,
// DFU 1.1 §4.1.3). Input comes from devices and is never trusted: every length is checked.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Kelo::Driver {

struct tDeviceDescriptor {
  uint16_t bcdUSB = 0;
  uint8_t deviceClass = 0;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t bcdDevice = 0;
  uint8_t iManufacturer = 0;
  uint8_t iProduct = 0;
  uint8_t iSerialNumber = 0;
  uint8_t numConfigurations = 0;
};

// DFU 1.1 §4.1.3.
struct tDfuFunctional {
  uint8_t attributes = 0;
  uint16_t detachTimeout = 0;
  uint16_t transferSize = 0;
  uint16_t dfuVersion = 0;
};

struct tInterfaceDescriptor {
  uint8_t number = 0;
  uint8_t alternateSetting = 0;
  uint8_t interfaceClass = 0;
  uint8_t interfaceSubclass = 0;
  uint8_t interfaceProtocol = 0;
  std::optional<tDfuFunctional> dfu; // the functional descriptor that follows a DFU interface

  bool isDfu() const { return interfaceClass == 0xFE && interfaceSubclass == 0x01; }
};

// Nothing unless the bytes are a device descriptor of at least 18 bytes.
std::optional<tDeviceDescriptor> parseDeviceDescriptor(std::span<const uint8_t> bytes);

// The interfaces of a configuration, in order; nothing when the bytes are not a well-formed
// configuration (a descriptor running past the end, a length under 2, a wrong total length).
std::optional<std::vector<tInterfaceDescriptor>> parseConfiguration(std::span<const uint8_t> bytes);

// The first DFU interface that carries a functional descriptor.
std::optional<tInterfaceDescriptor> findDfuInterface(const std::vector<tInterfaceDescriptor>& interfaces);

// The text of a string descriptor (USB 2.0 §9.6.7), UTF-16LE made UTF-8; unpaired surrogates are
// skipped. Nothing when the bytes are not a string descriptor.
std::optional<std::string> parseStringDescriptor(std::span<const uint8_t> bytes);

} // namespace Kelo::Driver
