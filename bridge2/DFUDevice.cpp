#include "bridge2/DFUDevice.h"

#include "bridge2/DeviceCatalog.h"
#include "bridge2/DeviceIdentity.h"
#include "bridge2/USBDeviceFactory.h"
#include "driver/ErrorCodes.h"
#include "driver/VendorIds.h"
#include "orbis/Clock.h"
#include "orbis/Diagnostics.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

namespace Kelo::Bridge2 {

using namespace std::chrono_literals;
using Driver::Dfu::eState;
using Driver::Dfu::eStatus;

namespace {
constexpr uint32_t kLargestTransferSize = 8191;
// A detached unit is looked for this often, for this long: it is claimed as soon as it is back in
// DFU mode, before another program can take it, and a slow one still has the time it always had.
constexpr auto kReopenStep = 250ms;
constexpr auto kReopenBound = 25s;
constexpr size_t kSentBytesStretch = 1 << 20;
// A unit that says dfuDNBUSY with a poll timeout of 0 still gets this pause, so polling never spins.
constexpr auto kShortestBusyPause = 10ms;
constexpr auto kLongestBusyPause = 1000ms;
// Waits are slept in slices this long, so a stop request ends them promptly.
constexpr auto kPauseSlice = 250ms;
constexpr auto kShortestWait = std::chrono::milliseconds(30s);
constexpr auto kLongestWait = std::chrono::milliseconds(5min);
constexpr uint32_t kWaitFactor = 4;
// Requests of a recovery: every state needs at most two (DFU_ABORT refused, then DFU_CLRSTATUS),
// each followed by a DFU_GETSTATE; the rest is room for a unit that moves on by itself.
constexpr int kRecoverySteps = 6;
} // namespace

std::chrono::milliseconds DFUDevice::waitBound(uint32_t announcedMs)
{
  return std::clamp(std::chrono::milliseconds(uint64_t(announcedMs) * kWaitFactor), kShortestWait, kLongestWait);
}

bool DFUDevice::pause(std::chrono::milliseconds length)
{
  while (length.count() > 0) {
    if (m_stopRequested)
      return false;
    const auto slice = std::min<std::chrono::milliseconds>(length, kPauseSlice);
    Orbis::Clock::sleepFor(slice);
    length -= slice;
  }
  return !m_stopRequested;
}

DFUDevice::~DFUDevice()
{
  close();
}

bool DFUDevice::issue(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize)
{
  m_lastRequestError =
      isOpen() ? deviceIoControl(code, input, inputSize, output, outputSize) : Driver::kErrorInvalidHandle;
  return m_lastRequestError == Driver::kErrorSuccess;
}

void DFUDevice::queryDFUInfo()
{
  Driver::tDfuInfo record;
  uint32_t returned = 0;
  if (deviceIoControl(Driver::kRequestDfuInfo, nullptr, 0, &record, sizeof record, &returned) != 0)
    return;
  m_protocol = record.protocol;
  m_attributes = record.attributes;
  m_detachTimeout = record.detachTimeout;
  m_transferSize = record.transferSize;
}

bool DFUDevice::openForDFU(const USBDeviceOSHandle& handle)
{
  return open(handle.path()) && m_protocol != 0;
}

bool DFUDevice::detach()
{
  return issue(Driver::kRequestDfuDetach);
}

bool DFUDevice::getStatus(DFUStatus& status)
{
  if (!issue(Driver::kRequestDfuGetStatus, nullptr, 0, &status, sizeof status))
    return false;
  m_failure.statusKnown = true;
  m_failure.status = status.status();
  m_failure.state = status.state();
  return true;
}

bool DFUDevice::abort()
{
  return issue(Driver::kRequestDfuAbort);
}

bool DFUDevice::clearStatus()
{
  return issue(Driver::kRequestDfuClrStatus);
}

bool DFUDevice::getState(eState& state)
{
  uint8_t reply = 0;
  if (!issue(Driver::kRequestDfuGetState, nullptr, 0, &reply, 1))
    return false;
  state = static_cast<eState>(reply);
  return true;
}

bool DFUDevice::recoverToIdle(eState& state)
{
  m_stopRequested = false;
  const auto started = Orbis::Clock::now();
  for (int step = 0; step < kRecoverySteps; ++step) {
    if (m_stopRequested || !getState(state))
      return false;
    switch (state) {
    case eState::eDfuIdle: return true;
    case eState::eDfuError: clearStatus(); break;
    case eState::eDfuDnloadSync:
    case eState::eDfuDnbusy:
    case eState::eDfuDnloadIdle:
    case eState::eDfuManifestSync:
    case eState::eDfuUploadIdle:
      // Only the idle states take DFU_ABORT; a unit that refuses it elsewhere moves to dfuERROR,
      // which the next step clears.
      abort();
      break;
    case eState::eDfuManifest: {
      // Still writing an image it was sent whole: let it finish, as long as it said it would take.
      DFUStatus status;
      if (!getStatus(status) || Orbis::Clock::now() - started > waitBound(status.pollTimeout()))
        return false;
      if (!pause(std::clamp<std::chrono::milliseconds>(std::chrono::milliseconds(status.pollTimeout()),
                                                       kShortestBusyPause, kLongestBusyPause)))
        return false;
      --step; // waiting is bounded by time, not by the steps
      break;
    }
    default:
      // Run-time mode, or dfuMANIFEST-WAIT-RESET: only a reset gets the unit out of these.
      return false;
    }
  }
  return false;
}

bool DFUDevice::leaveDFUMode()
{
  if (isOpen() && m_protocol == Driver::Dfu::kProtocolRunTime)
    return true;
  return issue(Driver::kRequestDfuLeave);
}

bool DFUDevice::reopenInDFUMode()
{
  if (isOpen() && m_protocol == Driver::Dfu::kProtocolDfuMode)
    return true;

  const USBDeviceInfo saved = info();
  const USBDeviceFilter* catalogued =
      findDeviceFilter(saved.vendorId, Driver::runTimeProductId(saved.productId), eFilterKindDfu);
  if (!catalogued)
    return false;
  // The waits end early on a stop request: a person who gives up while the unit switches
  // should not wait for the rounds to run out.
  if (isOpen())
    close();

  USBDeviceFilter filter = *catalogued;
  filter.productId = Driver::dfuModeProductId(saved.productId);

  USBDeviceFactory factory;
  factory.setCallbacks(
      [this, serial = saved.serialNumber](const USBDeviceOSHandle& handle, const USBDeviceFilter& matched) {
        if (isOpen())
          return;
        if (serial.empty()) {
          open(handle.path());
          return;
        }
        USBDeviceInfo candidate;
        if (readDeviceInfo(handle.path(), matched.kind, candidate, true) && candidate.serialNumber == serial)
          open(handle.path());
      },
      nullptr);

  for (auto waited = 0ms; waited < kReopenBound; waited += kReopenStep) {
    if (!pause(kReopenStep))
      return false;
    factory.enumerate(filter, false);
    factory.stop();
    if (isOpen())
      return true;
  }
  return false;
}

bool DFUDevice::pollAfterDownload(DFUStatus& status)
{
  // A unit may stay busy as long as it announced, within waitBound; one that stays busy longer
  // fails the block (the record keeps its dfuDNBUSY).
  const auto started = Orbis::Clock::now();
  uint32_t announced = 0;
  // When the last dfuDNBUSY answer came and the wait it announced: polls come after at most a
  // second, earlier than a longer announced wait, and a unit that keeps strictly to that wait
  // leaves them unanswered or stalls them (DFU 1.1 §6.1.2: the host waits bwPollTimeout).
  std::optional<Orbis::IClock::time_point> busySince;
  uint32_t busyFor = 0;
  while (true) {
    if (m_stopRequested)
      return false;
    const auto asked = Orbis::Clock::now();
    if (!getStatus(status)) {
      if (!busySince || asked - *busySince >= std::chrono::milliseconds(busyFor)) {
        m_failure.driverError = m_lastRequestError;
        return false;
      }
      // Asked too early: still busy. Ask once more when the announced wait has passed (that
      // request is not early, so a second failure ends the block).
      const auto rest = *busySince + std::chrono::milliseconds(busyFor) - Orbis::Clock::now();
      if (!pause(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(rest), 0ms)))
        return false;
      busySince.reset();
      continue;
    }
    if (status.status() != eStatus::eOk)
      return false;
    switch (status.state()) {
    case eState::eDfuDnbusy:
      announced = std::max(announced, status.pollTimeout());
      busySince = Orbis::Clock::now();
      busyFor = status.pollTimeout();
      if (Orbis::Clock::now() - started >= waitBound(announced)) {
        m_failure.busyTooLong = true;
        return false;
      }
      // A busy device tells how long to wait; never more than a second between polls.
      if (!pause(std::clamp<std::chrono::milliseconds>(std::chrono::milliseconds(status.pollTimeout()),
                                                       kShortestBusyPause, kLongestBusyPause)))
        return false;
      break;
    case eState::eDfuDnloadIdle:
    case eState::eDfuManifestSync:
    case eState::eDfuManifest:
    case eState::eDfuManifestWaitReset: return true;
    default: return false;
    }
  }
}

bool DFUDevice::downloadBlock(const DFUBlock& block, DFUStatus& status)
{
  m_failure.step = tDownloadFailure::eSendBlock;
  if (!issue(Driver::kRequestDfuDnload, &block, sizeof block)) {
    m_failure.driverError = m_lastRequestError;
    return false;
  }
  m_failure.step = tDownloadFailure::eAwaitBlock;
  return pollAfterDownload(status);
}

bool DFUDevice::mayContinueFromIdle(const DFUStatus& status) const
{
  return info().vendorId == Driver::kVendorId &&
         Driver::runTimeProductId(info().productId) == kIdleAfterDownloadProductBase &&
         status.state() == eState::eDfuIdle;
}

bool DFUDevice::download(const uint8_t* image, uint32_t size, DFUStatus& status)
{
  m_failure = tDownloadFailure{};
  m_failure.step = tDownloadFailure::eStart;
  const bool downloaded = sendImage(image, size, status);
  if (downloaded || m_stopRequested)
    m_failure = tDownloadFailure{};
  return downloaded;
}

bool DFUDevice::sendImage(const uint8_t* image, uint32_t size, DFUStatus& status)
{
  status = DFUStatus{};
  m_stopRequested = false;
  if (image == nullptr || size == 0) {
    status.setStatus(eStatus::eErrTarget);
    return false;
  }
  if (m_protocol != Driver::Dfu::kProtocolDfuMode) {
    status.setStatus(eStatus::eErrWrite);
    return false;
  }
  if (m_transferSize == 0 || m_transferSize > kLargestTransferSize) {
    status.setStatus(eStatus::eErrUnknown);
    if (Orbis::reportThreshold <= 2)
      Orbis::reportMessage(2, "%s: Unsupported wTransferSize (%d)\n", "DFUDevice", int(m_transferSize));
    return false;
  }

  // One block buffer for the whole image: the image itself is read in place, block by block.
  auto block = std::make_unique<DFUBlock>();
  const uint32_t transferSize = m_transferSize;
  const uint32_t fullBlocks = size / transferSize;
  const uint32_t rest = size % transferSize;

  m_failure.blocks = fullBlocks + (rest > 0 ? 1 : 0);
  size_t reported = 0;
  for (uint32_t i = 0; i < fullBlocks; ++i) {
    if (m_stopRequested)
      return false;
    m_failure.block = i;
    block->wBlockNum = uint16_t(i); // block numbers wrap at 65536
    block->wLength = uint16_t(transferSize);
    std::memcpy(block->data, image + size_t(i) * transferSize, transferSize);
    if (!downloadBlock(*block, status))
      return false;
    const size_t sent = size_t(i + 1) * transferSize;
    if (m_sentBytesHandler && sent - reported >= kSentBytesStretch) {
      m_sentBytesHandler(image + reported, sent - reported);
      reported = sent;
    }
  }
  if (rest > 0) {
    if (m_stopRequested)
      return false;
    m_failure.block = fullBlocks;
    block->wBlockNum = uint16_t(fullBlocks);
    block->wLength = uint16_t(rest);
    std::memcpy(block->data, image + size_t(fullBlocks) * transferSize, rest);
    if (!downloadBlock(*block, status))
      return false;
  }
  // The last block is acknowledged: the caller's count reaches the image's size here, when the
  // data has gone, not after the unit's check of it.
  if (m_sentBytesHandler && size > reported)
    m_sentBytesHandler(image + reported, size - reported);

  // The empty block ends the download (DFU 1.1 §7.1.2); it keeps the last block's number.
  block->wBlockNum = uint16_t(fullBlocks);
  block->wLength = 0;
  m_failure.step = tDownloadFailure::eEndOfImage;
  const bool sent = issue(Driver::kRequestDfuDnload, block.get(), sizeof *block);
  if (!sent)
    m_failure.driverError = m_lastRequestError;
  if (!manifestationTolerant()) {
    if (!sent) {
      status.setStatus(eStatus::eErrUnknown);
      return false;
    }
  } else if (!sent || !pollAfterDownload(status)) {
    if (!mayContinueFromIdle(status))
      return false;
  }
  m_failure = tDownloadFailure{.step = tDownloadFailure::eManifestation, .blocks = m_failure.blocks};
  return manifestationWait(status);
}

bool DFUDevice::manifestationWait(DFUStatus& status)
{
  auto reply = static_cast<uint8_t>(eState::eDfuError);
  issue(Driver::kRequestDfuGetState, nullptr, 0, &reply, 1);
  auto state = static_cast<eState>(reply);

  // The unit reboots into run-time mode after a manifestation it cannot survive on the bus:
  // recognise it by its run-time product id and serial number, and reopen it there.
  const uint16_t runTimeProductId = Driver::runTimeProductId(info().productId);
  const std::string serial = info().serialNumber;
  USBDeviceFactory factory;
  factory.setCallbacks(
      [&](const USBDeviceOSHandle& handle, const USBDeviceFilter& matched) {
        USBDeviceInfo candidate;
        if (!readDeviceInfo(handle.path(), matched.kind, candidate, true))
          return;
        if (candidate.productId == runTimeProductId && candidate.serialNumber == serial) {
          close();
          open(handle.path());
          state = eState::eDfuManifestWaitReset;
        }
      },
      nullptr);

  // The unit announced how long it needs: its manifestation poll timeout while it stays on the
  // bus, wDetachTimeOut (milliseconds) while it restarts. The wait ends at the first step past
  // waitBound of that.
  const bool tolerant = manifestationTolerant();
  const auto step = tolerant ? 1s : 10s;
  uint32_t announced = std::max<uint32_t>(status.pollTimeout(), tolerant ? 0 : m_detachTimeout);
  if (m_manifestationHandler)
    m_manifestationHandler(waitBound(announced));
  const auto started = Orbis::Clock::now();
  while (status.status() == eStatus::eOk) {
    switch (state) {
    case eState::eAppIdle:
    case eState::eDfuManifestWaitReset:
      status.setState(state);
      status.setStatus(eStatus::eOk);
      return true;
    case eState::eDfuIdle: return getStatus(status) && status.status() == eStatus::eOk;
    case eState::eDfuManifestSync:
      if (getStatus(status) && status.status() != eStatus::eOk)
        return false;
      state = eState::eDfuManifest;
      break;
    case eState::eDfuManifest: {
      if (!pause(step)) {
        status.setStatus(eStatus::eErrUnknown);
        break;
      }
      const bool overdue = Orbis::Clock::now() - started > waitBound(announced);
      if (!tolerant) {
        // Look once more before giving up: a unit that is back just now has done its part.
        if (const USBDeviceFilter* filter = findDeviceFilter(runTimeProductId, eFilterKindDfu)) {
          factory.enumerate(*filter, false);
          factory.stop();
        }
        if (state == eState::eDfuManifest && overdue) {
          m_failure.busyTooLong = true;
          status.setStatus(eStatus::eErrUnknown);
        }
      } else if (!getStatus(status)) {
        m_failure.driverError = m_lastRequestError;
        status.setStatus(eStatus::eErrUnknown);
      } else if (status.status() == eStatus::eOk) {
        announced = std::max(announced, status.pollTimeout());
        state = status.state();
        if (state == eState::eDfuManifest && overdue) {
          m_failure.busyTooLong = true;
          status.setStatus(eStatus::eErrUnknown);
        }
      }
      break;
    }
    default: status.setStatus(eStatus::eErrUnknown); break;
    }
  }
  return false;
}

} // namespace Kelo::Bridge2
