#pragma once
// The controller as a DFU 1.1 device behind the maker's driver: reads its DFU information when
// opened, detaches it into DFU mode, finds it again there by serial number, downloads an image
// block by block with status polling, waits for manifestation, and sends it back to run-time mode.

#include "bridge2/DownloadFailure.h"
#include "bridge2/USBDevice.h"
#include "bridge2/USBDeviceOSHandle.h"
#include "driver/Dfu.h"
#include "driver/RequestCodes.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace Kelo::Bridge2 {

// DFU 1.1 §6.1.2: the GETSTATUS reply. `download` also writes its own failure reasons into
// bStatus (errTARGET, errWRITE, errUNKNOWN). The driver's record, so that there is one layout.
using DFUStatus = Driver::Dfu::tStatusRecord;
// The driver's DNLOAD record: always sent whole, whatever wLength says.
using DFUBlock = Driver::tDfuBlock;

class DFUDevice : public USBDevice {
public:
  // The one product base of the maker allowed to go on to the manifestation wait when the empty
  // block leaves it in dfuIDLE: an older keyboard whose firmware skips manifestation. Not a Vantor.
  static constexpr uint16_t kIdleAfterDownloadProductBase = 0x4B00;

  DFUDevice() = default;
  ~DFUDevice() override;

  // USBDevice::open, then true only when the driver reported a DFU interface protocol.
  bool openForDFU(const USBDeviceOSHandle& handle);
  // DFU 1.1 §5.1: DFU_DETACH. Does not wait and does not close the device.
  bool detach();
  // Closes the unit and finds it again in DFU mode by its serial number, looking four times a
  // second for up to 25 s, so it is claimed as soon as it is back. True when the object ends open
  // on it; false at once on a stop request.
  bool reopenInDFUMode();
  // DFU 1.1 §7.1: sends the image in blocks of transferSize, the final empty block, and waits for
  // manifestation. False with the reason in status.bStatus, and where and how it ended in
  // lastDownloadFailure() (empty after a success or a stop on request).
  bool download(const uint8_t* image, uint32_t size, DFUStatus& status);
  const tDownloadFailure& lastDownloadFailure() const { return m_failure; }
  // DFU 1.1 §6.1.1: one DNLOAD, then GETSTATUS until the device leaves dfuDNBUSY.
  bool downloadBlock(const DFUBlock& block, DFUStatus& status);
  // DFU 1.1 §6.1.2: GETSTATUS. True when the request succeeded, whatever the status says.
  bool getStatus(DFUStatus& status);
  // DFU 1.1 §6.1.4: DFU_ABORT.
  bool abort();
  // DFU 1.1 §6.1.3: DFU_CLRSTATUS, dfuERROR to dfuIDLE.
  bool clearStatus();
  // DFU 1.1 §6.1.5: DFU_GETSTATE. True when the request succeeded.
  bool getState(Driver::Dfu::eState& state);
  // Brings a unit in DFU mode to dfuIDLE, whatever an earlier, interrupted session left it in:
  // DFU_ABORT from a download or upload state, DFU_CLRSTATUS from dfuERROR, a bounded wait while
  // it manifests. A few requests at most. False when the unit cannot be brought there (or a stop
  // was requested); the state it is left in is then in `state`.
  bool recoverToIdle(Driver::Dfu::eState& state);
  // Back to run-time mode (a USB reset, DFU 1.1 §6.2); nothing to send when already there.
  bool leaveDFUMode();

  // Makes a download in progress stop at the next block boundary, and a wait for the unit end
  // within a quarter of a second (from any thread); the flag holds until the next download or
  // recovery starts.
  void requestStop() { m_stopRequested = true; }
  // Forgets a stop request, for a new run on the same device.
  void clearStopRequest() { m_stopRequested = false; }
  bool stopRequested() const { return m_stopRequested; }

  // The longest the unit may keep a wait going, derived from the time it announced for it
  // (bwPollTimeout while busy or manifesting, wDetachTimeOut while it restarts): four times that,
  // at least 30 s (units that announce little or nothing still get the time a flash erase or a
  // restart takes) and at most 5 minutes (longer than a person watching will wait in silence).
  static std::chrono::milliseconds waitBound(uint32_t announcedMs);

  // Called once when the download has been sent whole and the wait for the unit to manifest and
  // restart begins, with that wait's bound, so a caller can tell its user what is going on.
  using ManifestationHandler = std::function<void(std::chrono::milliseconds bound)>;
  void setManifestationHandler(ManifestationHandler handler) { m_manifestationHandler = std::move(handler); }

  // Called during a download with each stretch of the image already sent (about a megabyte at a
  // time), so that a caller whose image is a file mapping can let those pages go; the last
  // stretch comes as soon as the last block is acknowledged, before the end of the download.
  using SentBytesHandler = std::function<void(const uint8_t* begin, size_t length)>;
  void setSentBytesHandler(SentBytesHandler handler) { m_sentBytesHandler = std::move(handler); }

  uint8_t protocol() const { return m_protocol; }
  uint8_t attributes() const { return m_attributes; }
  uint16_t detachTimeout() const { return m_detachTimeout; }
  uint16_t transferSize() const { return m_transferSize; }
  bool manifestationTolerant() const { return (m_attributes & Driver::Dfu::kManifestationTolerant) != 0; }

protected:
  void onOpened() override { queryDFUInfo(); }
  // Reads the DFU information; on failure the fields keep their values.
  void queryDFUInfo();

private:
  bool sendImage(const uint8_t* image, uint32_t size, DFUStatus& status);
  bool issue(uint32_t code, const void* input = nullptr, uint32_t inputSize = 0, void* output = nullptr,
             uint32_t outputSize = 0);
  // GETSTATUS until the device leaves dfuDNBUSY; true in dfuDNLOAD-IDLE or a manifestation state.
  bool pollAfterDownload(DFUStatus& status);
  bool manifestationWait(DFUStatus& status);
  // Sleeps, in slices short enough to notice a stop request; false when one came.
  bool pause(std::chrono::milliseconds length);
  bool mayContinueFromIdle(const DFUStatus& status) const;

  uint8_t m_protocol = 0;
  uint8_t m_attributes = 0;
  uint16_t m_detachTimeout = 0;
  uint16_t m_transferSize = 0;
  std::atomic<bool> m_stopRequested{false};
  uint32_t m_lastRequestError = 0; // the driver's code of the last request issued
  tDownloadFailure m_failure;
  SentBytesHandler m_sentBytesHandler;
  ManifestationHandler m_manifestationHandler;
};

} // namespace Kelo::Bridge2
