#pragma once
// A small DFU 1.1 host for tests: sends an image through the driver's request codes block by
// block, polling as the standard says and waiting through the Orbis clock.

#include "driver/DeviceHandle.h"

#include <cstdint>
#include <span>

namespace Kelo::DeviceSimTests {

struct tDownloadResult {
  bool ok = false;
  uint32_t error = 0;      // the driver's error code of the request that failed
  uint8_t bStatus = 0;     // the device's status when it reported an error
  uint8_t bState = 0;      // the last state the device reported
  uint32_t blocksSent = 0; // data blocks acknowledged
};

struct tHostOptions {
  uint16_t transferSize = 4096;
  bool honourPollTimeout = true; // false: poll again at once (a careless host)
};

// Downloads the image and follows the manifestation until the device is done: dfuIDLE for a
// manifestation-tolerant device, dfuMANIFEST-WAIT-RESET or leaving the bus otherwise.
tDownloadResult downloadImage(Driver::DeviceHandle& device, std::span<const uint8_t> image,
                              const tHostOptions& options);

} // namespace Kelo::DeviceSimTests
