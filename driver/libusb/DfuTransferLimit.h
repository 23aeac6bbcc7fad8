#pragma once
// The transfer size Linux can carry. usbfs refuses a synchronous control transfer
// (USBDEVFS_CONTROL) whose data stage is longer than one page (4096 bytes) with EINVAL; a
// submitted one (USBDEVFS_SUBMITURB, libusb's way) gets past usbfs, but libusb refuses it itself
// before submitting, and the path below need not carry it (the vm tests' emulated controller
// stalls it). A DFU device may announce a larger wTransferSize; a host that believed it would see
// every block refused, so the libusb transport lowers the value in the DFU functional descriptors
// it hands on, as other Linux DFU hosts do. The driver's DFU information then reports at most
// this size.

#include <cstdint>
#include <span>

namespace Kelo::Driver {

inline constexpr uint16_t kLargestUsbfsControlData = 4096;

// Lowers wTransferSize of every DFU functional descriptor (DFU 1.1 §4.1.3) in a configuration, or
// in the first part of one, to at most `largest`. Descriptors cut off by the end of `bytes` are
// left alone. Returns how many were lowered.
int capDfuTransferSize(std::span<uint8_t> bytes, uint16_t largest = kLargestUsbfsControlData);

} // namespace Kelo::Driver
