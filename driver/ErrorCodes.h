#pragma once
// The Windows error codes the driver answers requests with; callers compare against these.

#include <cstdint>

namespace Kelo::Driver {

inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorInvalidFunction = 1; // unknown request code
inline constexpr uint32_t kErrorFileNotFound = 2;    // no such device interface
inline constexpr uint32_t kErrorAccessDenied = 5;    // the device belongs to another user
inline constexpr uint32_t kErrorInvalidHandle = 6;   // the handle is closed
inline constexpr uint32_t kErrorOutOfMemory = 14;
inline constexpr uint32_t kErrorGenFailure = 31;          // the device stalled or refused the request
inline constexpr uint32_t kErrorSharingViolation = 32;    // the device is in use by another program
inline constexpr uint32_t kErrorInvalidParameter = 87;    // malformed input record
inline constexpr uint32_t kErrorInsufficientBuffer = 122; // output buffer too small for the request
inline constexpr uint32_t kErrorWaitTimeout = 258;        // not answered within the limit; cancelled
inline constexpr uint32_t kErrorOperationAborted = 995;   // cancelled by another thread
inline constexpr uint32_t kErrorIoPending = 997;
inline constexpr uint32_t kErrorDeviceNotConnected = 1167; // the device left the bus

} // namespace Kelo::Driver
