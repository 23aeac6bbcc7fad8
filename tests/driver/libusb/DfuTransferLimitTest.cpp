// The libusb transport's own rules: the transfer size Linux can carry, and the error codes of a
// device that cannot be opened.

#include "driver/libusb/DfuTransferLimit.h"
#include "driver/ErrorCodes.h"
#include "driver/libusb/LibusbErrors.h"

#include <gtest/gtest.h>

#include <vector>

namespace Kelo::DriverTests {
namespace {

using namespace Driver;
using Bytes = std::vector<uint8_t>;

// A configuration with an interface of the given class and subclass followed by a 9-byte
// functional descriptor (type 0x21) whose bytes 5-6 hold `size`.
// clang-format off
Bytes configurationWith(uint8_t interfaceClass, uint8_t subclass, uint16_t size)
{
  Bytes bytes{9, 2, 27, 0, 1, 1, 0, 0xA0, 50, 9, 4, 0, 0, 0, interfaceClass, subclass, 2, 0,
    9, 0x21, 0x09, 0xE8, 0x03, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0x10, 0x01};
  return bytes;
}
// clang-format on

uint16_t sizeIn(const Bytes& bytes)
{
  return static_cast<uint16_t>(bytes[23] | bytes[24] << 8);
}

TEST(DfuTransferLimit, LowersOnlyDfuFunctionalDescriptorsAbovePage)
{
  struct tCase {
    const char* name;
    Bytes bytes;
    size_t keep; // bytes handed over (a configuration read may stop short)
    int lowered;
    uint16_t size;
  };
  const tCase cases[] = {
      {"DFU, 8192", configurationWith(0xFE, 0x01, 8192), 27, 1, 4096},
      {"DFU, 65535", configurationWith(0xFE, 0x01, 0xFFFF), 27, 1, 4096},
      {"DFU, exactly a page", configurationWith(0xFE, 0x01, 4096), 27, 0, 4096},
      {"DFU, 2048", configurationWith(0xFE, 0x01, 2048), 27, 0, 2048},
      // The HID descriptor has the same type (0x21); its bytes are not a transfer size.
      {"HID interface", configurationWith(0x03, 0x01, 8192), 27, 0, 8192},
      {"application-specific, not DFU", configurationWith(0xFE, 0x02, 8192), 27, 0, 8192},
      {"cut off before the size", configurationWith(0xFE, 0x01, 8192), 24, 0, 8192},
  };
  for (const auto& c : cases) {
    Bytes bytes = c.bytes;
    EXPECT_EQ(capDfuTransferSize(std::span<uint8_t>(bytes.data(), c.keep)), c.lowered) << c.name;
    EXPECT_EQ(sizeIn(bytes), c.size) << c.name;
  }
}

TEST(LibusbErrors, OpenFailuresHaveTheirOwnCodes)
{
  // libusb's error numbers, as its header defines them.
  struct tCase {
    int libusbError;
    uint32_t error;
  };
  const tCase cases[] = {
      {0, kErrorSuccess},
      {-3, kErrorAccessDenied},       // LIBUSB_ERROR_ACCESS: the device node's permissions (udev rule)
      {-4, kErrorDeviceNotConnected}, // LIBUSB_ERROR_NO_DEVICE
      {-5, kErrorDeviceNotConnected}, // LIBUSB_ERROR_NOT_FOUND
      {-6, kErrorSharingViolation},   // LIBUSB_ERROR_BUSY: another program claimed the interface
      {-1, kErrorGenFailure},         // LIBUSB_ERROR_IO
  };
  for (const auto& c : cases)
    EXPECT_EQ(LibusbErrors::openError(c.libusbError), c.error) << c.libusbError;
}

TEST(LibusbErrors, TransferOutcomes)
{
  // libusb_transfer_status values, as its header defines them.
  struct tCase {
    int status;
    bool cancelledByHost;
    eTransferStatus outcome;
  };
  const tCase cases[] = {
      {0, false, eTransferStatus::eCompleted}, // LIBUSB_TRANSFER_COMPLETED
      {1, false, eTransferStatus::eFailed},    // LIBUSB_TRANSFER_ERROR
      {2, false, eTransferStatus::eTimedOut},  // LIBUSB_TRANSFER_TIMED_OUT
      {3, true, eTransferStatus::eCancelled},  // LIBUSB_TRANSFER_CANCELLED by cancelAll()
      {3, false, eTransferStatus::eTimedOut},  // cancelled because the limit passed
      {4, false, eTransferStatus::eStalled},   // LIBUSB_TRANSFER_STALL
      {5, false, eTransferStatus::eNoDevice},  // LIBUSB_TRANSFER_NO_DEVICE
      {6, false, eTransferStatus::eFailed},    // LIBUSB_TRANSFER_OVERFLOW
  };
  for (const auto& c : cases)
    EXPECT_EQ(LibusbErrors::transferStatus(c.status, c.cancelledByHost), c.outcome) << c.status;
}

} // namespace
} // namespace Kelo::DriverTests
