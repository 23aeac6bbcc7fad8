#pragma once
// libusb's parsed form of a configuration descriptor, made from the bytes the device sent.

#include <libusb.h>

#include <cstdint>
#include <vector>

namespace Kelo::SimFront {

// Splits a configuration (USB 2.0 §9.6.3) into libusb's records: interfaces grouped with their
// alternate settings, endpoints, and every class-specific descriptor in the `extra` bytes of the
// record it follows (the DFU functional descriptor lands in its interface's extra bytes).
// LIBUSB_ERROR_IO when the bytes are not a well-formed configuration.
int makeConfigDescriptor(const std::vector<uint8_t>& bytes, libusb_config_descriptor** config);
void freeConfigDescriptor(libusb_config_descriptor* config);

} // namespace Kelo::SimFront
