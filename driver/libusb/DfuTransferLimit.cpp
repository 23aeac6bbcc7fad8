/*
 * Walks a configuration's descriptors in place, remembering whether the last interface descriptor
 * had the DFU class and subclass, and lowers the little-endian wTransferSize in that interface's
 * functional descriptors.
 */
#include "driver/libusb/DfuTransferLimit.h"

#include "driver/Usb.h"

namespace Kelo::Driver {

int capDfuTransferSize(std::span<uint8_t> bytes, uint16_t largest)
{
  int lowered = 0;
  bool inDfuInterface = false;
  for (size_t at = 0; at + 2 <= bytes.size();) {
    const size_t length = bytes[at];
    // A length below 2 would never advance the cursor; a length past the end means a truncated
    // descriptor, which is left alone.
    if (length < 2 || at + length > bytes.size())
      break;
    const uint8_t type = bytes[at + 1];
    if (type == Usb::kInterfaceDescriptor && length >= 9)
      inDfuInterface = bytes[at + 5] == Usb::kClassApplicationSpecific && bytes[at + 6] == Usb::kSubclassDfu;
    else if (type == Usb::kFunctionalDescriptor && length >= 7 && inDfuInterface) {
      // Little-endian: the bytes 0x00, 0x20 give 0x2000 (8192), which is above the default limit
      // of 4096.
      const uint16_t size = static_cast<uint16_t>(bytes[at + 5] | bytes[at + 6] << 8);
      if (size > largest) {
        bytes[at + 5] = static_cast<uint8_t>(largest);
        bytes[at + 6] = static_cast<uint8_t>(largest >> 8);
        ++lowered;
      }
    }
    at += length;
  }
  return lowered;
}

} // namespace Kelo::Driver
