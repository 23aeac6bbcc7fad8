#pragma once
// The driver's request codes and the records they carry. All records are little-endian and packed.

#include <cstdint>

namespace Kelo::Driver {

inline constexpr uint32_t kRequestDescriptor = 0x80892004;      // in: 8 bytes; out: the descriptor
inline constexpr uint32_t kRequestControlTransfer = 0x80892014; // in: 16-byte header [+ OUT data]; out: IN data
inline constexpr uint32_t kRequestDriverVersion = 0x80892804;   // out: 12 bytes
inline constexpr uint32_t kRequestReserved = 0x80892040;        // answered with 31 (not carried out)
inline constexpr uint32_t kRequestDfuInfo = 0x80862400;         // out: 7 bytes
inline constexpr uint32_t kRequestDfuDetach = 0x80862404;
inline constexpr uint32_t kRequestDfuDnload = 0x80862408;    // in: 8196 bytes
inline constexpr uint32_t kRequestDfuGetStatus = 0x80862410; // out: 6 bytes
inline constexpr uint32_t kRequestDfuGetState = 0x80862418;  // out: 1 byte
inline constexpr uint32_t kRequestDfuAbort = 0x8086241C;
inline constexpr uint32_t kRequestDfuLeave = 0x80862420;     // USB reset: back to run-time mode
inline constexpr uint32_t kRequestDfuClrStatus = 0x80862424; // the only way out of dfuERROR

// Input of kRequestDescriptor.
struct __attribute__((packed)) tDescriptorRequest {
  uint32_t zero = 0;
  uint8_t type = 0; // 1 device, 3 string (others are passed on)
  uint8_t index = 0;
  uint16_t languageId = 0;
};
static_assert(sizeof(tDescriptorRequest) == 8);

// First 16 bytes of kRequestControlTransfer's input.
struct __attribute__((packed)) tControlTransferHeader {
  uint8_t direction = 0; // 1 = device to host
  uint32_t type = 0;     // 0 standard, 1 class, 2 vendor
  uint32_t recipient = 0;
  uint8_t bRequest = 0;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
  uint16_t wLength = 0;
};
static_assert(sizeof(tControlTransferHeader) == 16);

// Output of kRequestDriverVersion. Callers read major, minor and build.
struct __attribute__((packed)) tDriverVersion {
  uint16_t size = 12;
  uint8_t major = 0;
  uint8_t minor = 0;
  uint32_t build = 0;
  uint32_t reserved = 0;
};
static_assert(sizeof(tDriverVersion) == 12);

inline constexpr uint8_t kDriverVersionMajor = 2;
inline constexpr uint8_t kDriverVersionMinor = 6;
inline constexpr uint32_t kDriverVersionBuild = 1;

// Output of kRequestDfuInfo, taken from the DFU interface and functional descriptors.
struct __attribute__((packed)) tDfuInfo {
  uint8_t protocol = 0; // 1 run-time, 2 DFU mode
  uint8_t attributes = 0;
  uint16_t detachTimeout = 0;
  uint16_t transferSize = 0;
  uint8_t interfaceNumber = 0;
};
static_assert(sizeof(tDfuInfo) == 7);

// Input of kRequestDfuDnload: always sent whole.
inline constexpr uint32_t kDfuBlockDataSize = 8192;
struct __attribute__((packed)) tDfuBlock {
  uint16_t wBlockNum = 0;
  uint16_t wLength = 0; // valid bytes of data; 0 for the final empty block
  uint8_t data[kDfuBlockDataSize] = {};
};
static_assert(sizeof(tDfuBlock) == 8196);

// The longest wait a request without its own limit gets: USB 2.0 §9.2.6.4 lets a device take up
// to 5 s to complete a standard request.
inline constexpr int kLongestRequestMs = 5000;
// The limit of the overlapped requests.
inline constexpr int kDefaultRequestMs = 500;

} // namespace Kelo::Driver
