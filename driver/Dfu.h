#pragma once
// DFU 1.1 class values: requests, states, status codes, the GETSTATUS record and the functional
// descriptor attributes. The one definition the driver, the simulated controller and Bridge2 share.

#include <cstdint>

namespace Kelo::Driver::Dfu {

// DFU 1.1 §3, table 3.2: class-specific requests.
enum class eRequest : uint8_t {
  eDetach = 0,
  eDnload = 1,
  eUpload = 2,
  eGetStatus = 3,
  eClrStatus = 4,
  eGetState = 5,
  eAbort = 6,
};

// DFU 1.1 §6.1.2: device states.
enum class eState : uint8_t {
  eAppIdle = 0,
  eAppDetach = 1,
  eDfuIdle = 2,
  eDfuDnloadSync = 3,
  eDfuDnbusy = 4,
  eDfuDnloadIdle = 5,
  eDfuManifestSync = 6,
  eDfuManifest = 7,
  eDfuManifestWaitReset = 8,
  eDfuUploadIdle = 9,
  eDfuError = 10,
};

// DFU 1.1 §6.1.2: status codes.
enum class eStatus : uint8_t {
  eOk = 0x00,
  eErrTarget = 0x01,
  eErrFile = 0x02,
  eErrWrite = 0x03,
  eErrErase = 0x04,
  eErrCheckErased = 0x05,
  eErrProg = 0x06,
  eErrVerify = 0x07,
  eErrAddress = 0x08,
  eErrNotDone = 0x09,
  eErrFirmware = 0x0A,
  eErrVendor = 0x0B,
  eErrUsbr = 0x0C,
  eErrPor = 0x0D,
  eErrUnknown = 0x0E,
  eErrStalledPkt = 0x0F,
};

// DFU 1.1 §6.1.2: the 6-byte GETSTATUS reply.
struct __attribute__((packed)) tStatusRecord {
  uint8_t bStatus = 0;
  uint8_t bwPollTimeout[3] = {0, 0, 0}; // milliseconds, little-endian
  uint8_t bState = 0;
  uint8_t iString = 0;

  uint32_t pollTimeout() const { return bwPollTimeout[0] | bwPollTimeout[1] << 8 | bwPollTimeout[2] << 16; }
  void setPollTimeout(uint32_t ms)
  {
    bwPollTimeout[0] = static_cast<uint8_t>(ms);
    bwPollTimeout[1] = static_cast<uint8_t>(ms >> 8);
    bwPollTimeout[2] = static_cast<uint8_t>(ms >> 16);
  }
  eStatus status() const { return static_cast<eStatus>(bStatus); }
  void setStatus(eStatus status) { bStatus = static_cast<uint8_t>(status); }
  eState state() const { return static_cast<eState>(bState); }
  void setState(eState state) { bState = static_cast<uint8_t>(state); }
};
static_assert(sizeof(tStatusRecord) == 6);

// DFU 1.1 §4.1.3: bmAttributes of the functional descriptor.
inline constexpr uint8_t kCanDnload = 0x01;
inline constexpr uint8_t kCanUpload = 0x02;
inline constexpr uint8_t kManifestationTolerant = 0x04;
inline constexpr uint8_t kWillDetach = 0x08;

// Interface protocols: run-time (§4.1.2) and DFU mode (§4.2.3).
inline constexpr uint8_t kProtocolRunTime = 1;
inline constexpr uint8_t kProtocolDfuMode = 2;

inline constexpr uint8_t kFunctionalDescriptorLength = 9;
inline constexpr uint16_t kDfuVersion = 0x0110;

// Name of a state as the standard writes it ("dfuDNBUSY"), for logs.
const char* stateName(eState state);
// The status names of DFU 1.1 §6.1.2 ("OK", "errVERIFY", ...).
const char* statusName(eStatus status);
const char* requestName(eRequest request);

} // namespace Kelo::Driver::Dfu
