/*
 * Downloads an image to a DFU device through the driver's request codes, following the DFU 1.1
 * download and manifestation phases. downloadImage cuts the image into pieces of transferSize
 * bytes and hands each one to sendBlock, which issues DNLOAD and then polls GETSTATUS until the
 * device is back in dfuDNLOAD-IDLE. An empty block then ends the transfer, and a last polling loop
 * follows manifestation to its end. getStatus copies each reply's state and status into the
 * result, so a failed call returns the last values the device gave. wait sleeps the device's poll
 * timeout only when the options ask for it, and kMostPolls bounds every polling loop.
 */
#include "tests/tools/vtr-device-sim/DfuTestHost.h"

#include "driver/Dfu.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "orbis/Clock.h"

#include <cstring>
#include <memory>

namespace Kelo::DeviceSimTests {

using namespace Driver;

namespace {

// Upper bound on GETSTATUS polls, both per block and for manifestation, so a device stuck in a
// busy state ends the call with ok false instead of hanging.
constexpr int kMostPolls = 10000;

// Returns false when the request itself fails (result.error is set) and also when the device
// reports a non-zero bStatus; result keeps the state and status of the last reply that arrived.
bool getStatus(DeviceHandle& device, Dfu::tStatusRecord& status, tDownloadResult& result)
{
  uint32_t returned = 0;
  result.error = device.ioControl(kRequestDfuGetStatus, nullptr, 0, &status, sizeof status, returned);
  if (result.error != kErrorSuccess)
    return false;
  result.bState = status.bState;
  result.bStatus = status.bStatus;
  return status.bStatus == 0;
}

void wait(const Dfu::tStatusRecord& status, const tHostOptions& options)
{
  if (options.honourPollTimeout)
    Orbis::Clock::sleepFor(std::chrono::milliseconds(status.pollTimeout()));
}

// DFU 1.1 §6.1.1 and §6.1.2: one DNLOAD, then GETSTATUS until the block is written.
bool sendBlock(DeviceHandle& device, tDfuBlock& block, const tHostOptions& options, tDownloadResult& result)
{
  uint32_t returned = 0;
  result.error = device.ioControl(kRequestDfuDnload, &block, sizeof block, nullptr, 0, returned);
  if (result.error != kErrorSuccess)
    return false;
  // The zero-length block that ends the transfer is not polled here; the manifestation loop in
  // downloadImage takes over its status.
  if (block.wLength == 0)
    return true;
  for (int poll = 0; poll < kMostPolls; ++poll) {
    Dfu::tStatusRecord status;
    if (!getStatus(device, status, result))
      return false;
    if (status.state() == Dfu::eState::eDfuDnloadIdle)
      return true;
    // Any state other than dfuDNLOAD-IDLE or dfuDNBUSY, dfuERROR for example, fails the block with
    // that state left in result.
    if (status.state() != Dfu::eState::eDfuDnbusy)
      return false;
    wait(status, options);
  }
  return false;
}

} // namespace

tDownloadResult downloadImage(DeviceHandle& device, std::span<const uint8_t> image, const tHostOptions& options)
{
  tDownloadResult result;
  // One block buffer is allocated once and refilled for every piece of the image.
  auto block = std::make_unique<tDfuBlock>();
  uint32_t number = 0;
  // Example: a 262144-byte image at 4096 gives 64 blocks numbered 0 to 63; at 1000 it gives 263
  // blocks, the last holding 144 bytes.
  for (size_t at = 0; at < image.size(); at += options.transferSize, ++number) {
    const size_t length = std::min<size_t>(options.transferSize, image.size() - at);
    block->wBlockNum = static_cast<uint16_t>(number);
    block->wLength = static_cast<uint16_t>(length);
    std::memcpy(block->data, image.data() + at, length);
    if (!sendBlock(device, *block, options, result))
      return result;
    ++result.blocksSent;
  }
  // The empty block takes the number after the last data block, 64 for the 4096-byte example.
  block->wBlockNum = static_cast<uint16_t>(number);
  block->wLength = 0;
  if (!sendBlock(device, *block, options, result))
    return result;

  // DFU 1.1 §7: the manifestation phase.
  for (int poll = 0; poll < kMostPolls; ++poll) {
    Dfu::tStatusRecord status;
    if (!getStatus(device, status, result)) {
      // A device that manifests without tolerance reboots and leaves the bus.
      result.ok = result.error == kErrorDeviceNotConnected && result.bStatus == 0 &&
                  result.bState == static_cast<uint8_t>(Dfu::eState::eDfuManifest);
      return result;
    }
    switch (status.state()) {
    case Dfu::eState::eDfuManifest: wait(status, options); break;
    // In dfuMANIFEST-SYNC the device has already been waited for, so the loop polls again at once.
    case Dfu::eState::eDfuManifestSync: break;
    case Dfu::eState::eDfuIdle:
    case Dfu::eState::eDfuManifestWaitReset: result.ok = true; return result;
    // Any other state, dfuERROR among them, ends the download with ok false and that state in
    // result.
    default: return result;
    }
  }
  // Reached only when kMostPolls polls pass without the device finishing manifestation.
  return result;
}

} // namespace Kelo::DeviceSimTests
