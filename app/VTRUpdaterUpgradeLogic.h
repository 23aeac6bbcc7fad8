#pragma once
// Drives one firmware update of a Vantor controller from discovery to the verified reboot: finds
// the unit, switches it into DFU mode, streams the embedded payload from a worker thread and
// reports the outcome through the caller's result cell.
//
// Every operation but the worker's body runs on the user-interface thread. The result cell is the
// only datum the worker shares; it is atomic, and the worker writes it once, as its last action.

#include "bridge2/DFUDevice.h"
#include "bridge2/USBDeviceFilter.h"
#include "bridge2/USBDeviceInfo.h"
#include "bridge2/USBDeviceOSHandle.h"

#include <boost/thread/thread.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Kelo {

struct tPayload;

class VTRUpdaterUpgradeLogic {
public:
  // The release the embedded payload installs: 1.8.7.
  static constexpr uint16_t updaterFirmwareRevision = 0x0187;

  // Result codes of startUpdate and runUpdate.
  enum eResult : int32_t {
    eRunning = 0,
    eTransferred = 1,
    eNotInUpdateMode = -1,
    eDownloadFailed = -2,
    ePayloadMissing = -3,
  };

  using ResultCell = std::atomic<int32_t>;

  // The open unit as the views and lines show it.
  struct tUnitState {
    Bridge2::USBDeviceInfo info;  // revision 0 when no unit is open
    std::string installed;        // its release ("1.8.0"); empty when no unit is open
    std::string updater;          // the release this updater carries
    bool updateAvailable = false; // a unit is open and runs an older release
  };
  // Progress of the worker's download: payload bytes sent so far and the payload's size. Called on
  // the worker thread about once a megabyte, and once with sent == total when the download ended
  // without error.
  using ProgressHandler = std::function<void(uint64_t sent, uint64_t total)>;
  // Called on the worker thread when the image has been sent whole and the unit is left to check
  // it and restart, with the longest that wait may take.
  using RestartWaitHandler = std::function<void(std::chrono::milliseconds bound)>;
  // Called on the worker thread when the data phase begins (`ended` false: the first block is
  // about to be sent) and when it ends (true: the last block was acknowledged), with the image's
  // size. The span between the two calls is what the transfer rate is measured over.
  using DataPhaseHandler = std::function<void(bool ended, uint64_t total)>;
  // Where the worker finds the image; the executable's own payload unless a test says otherwise.
  using PayloadSource = std::function<std::optional<tPayload>()>;

  VTRUpdaterUpgradeLogic();
  // Stops a running worker at the next block boundary, or within a quarter of a second when it
  // waits for the unit (DFU_ABORT, leave DFU mode), and joins it, so no thread outlives the
  // device and the result cell it uses. Never throws.
  ~VTRUpdaterUpgradeLogic();
  VTRUpdaterUpgradeLogic(const VTRUpdaterUpgradeLogic&) = delete;
  VTRUpdaterUpgradeLogic& operator=(const VTRUpdaterUpgradeLogic&) = delete;

  // True when, after one enumeration of the family's DFU interface class, the device is open.
  bool scanForDevice();
  // True when the last scan met a family unit that the driver refused to open with access
  // denied: on Linux, a unit connected without the udev rule that lets this user open it.
  bool accessDenied() const { return m_accessDenied; }
  // True when the device is open in DFU mode with a non-zero transfer size: detaches it and finds
  // it again by serial number as soon as it is back (25 s at most; a stop request ends the wait).
  bool rebootIntoUpdateMode();
  // The same without the detach request, for a unit put into DFU mode by hand.
  bool reopenInUpdateMode();
  // After a switch that a stop request cut short (the unit was detached but not found again):
  // waits for the unit in update mode as the switch would, without heeding that stop request,
  // and sends it back to its firmware. True when it was; a further stop request ends the wait.
  bool returnFromInterruptedSwitch();
  bool switchInterrupted() const { return m_detachedNotFound; }
  // Starts the worker on the caller's cell: true and 0 when started, false and -1 when the device
  // is not open in DFU mode.
  bool startUpdate(ResultCell& result);
  void getDeviceInfo(Bridge2::USBDeviceInfo& info, std::string& installed, std::string& updater, bool& updateAvailable);
  tUnitState unitState() const;
  // True while the worker has not ended (waits up to 500 ms for it).
  bool isUpdateRunning();
  // Waits up to 500 ms for the worker, then interrupts it: the worker's final hold ends at once
  // and the worker ends without writing its result.
  void stopUpdate();
  // Returns at once; a running worker stops at the next block boundary as on destruction: the
  // download is aborted, the unit is told to leave update mode and closed, and the worker ends
  // without its hold and without writing its result. isUpdateRunning tells when it has ended.
  // Once the image has been sent whole, the unit's check of it is left to finish (it is bounded,
  // and cutting it off would throw the sent image away); a second request cuts it off too.
  // Waits of the switch into update mode end at once.
  void requestStop();
  bool stopRequested() const { return m_stopRequested; }
  // Forgets an earlier stop request, for a new run.
  void clearStopRequest();
  // requestStop (twice, so a unit's check of the image is cut off too), then waits for the worker
  // to end, so nothing writes into the result cell afterwards. Nothing when no worker runs.
  void stopWorker();
  // A unit found in update mode that already runs a release at least the updater's, with valid
  // firmware (dfuIDLE), is told to leave update mode, so it does not stay a bootloader, and is
  // closed. True when it was; a unit whose firmware an earlier update cut off is kept for the
  // update.
  bool leaveUpdateModeWhenUpToDate();
  void onDeviceFound(const Bridge2::USBDeviceOSHandle& handle, const Bridge2::USBDeviceFilter& filter);
  // The worker's body: transfer, then the 10 s hold, then the result.
  void runUpdate(ResultCell& result);
  // The transfer alone, on the calling thread: before the first block it brings the unit to
  // dfuIDLE from whatever an interrupted update left it in; then it sends the image, lets the
  // unit check it, tells it to leave update mode and closes it. Returns eTransferred or a
  // failure code.
  int32_t transfer();

  Bridge2::DFUDevice& device() { return m_device; }
  // Where and how the last transfer failed (step eNone when it did not); read it once the worker
  // has written its result.
  const Bridge2::tDownloadFailure& lastDownloadFailure() const { return m_lastFailure; }
  void setPayloadSource(PayloadSource source);
  // Set before startUpdate; the worker calls it.
  void setProgressHandler(ProgressHandler handler) { m_progressHandler = std::move(handler); }
  const ProgressHandler& progressHandler() const { return m_progressHandler; }
  void setRestartWaitHandler(RestartWaitHandler handler) { m_restartWaitHandler = std::move(handler); }
  void setDataPhaseHandler(DataPhaseHandler handler) { m_dataPhaseHandler = std::move(handler); }
  // With a serial number, scans open only the family unit that reports it (and nothing when it is
  // absent); empty restores the default, the unit reported last.
  void setPreferredSerialNumber(std::string serialNumber) { m_preferredSerialNumber = std::move(serialNumber); }
  const std::string& preferredSerialNumber() const { return m_preferredSerialNumber; }
  // With a USB port path ("1-2.3"), scans open only a family unit in that port, which it keeps
  // when it enumerates again; empty: any port. Both preferences apply when both are set.
  void setPreferredPortPath(std::string portPath) { m_preferredPortPath = std::move(portPath); }

  // The catalogue's filter for the family's DFU interface class; null when the catalogue has none.
  static const Bridge2::USBDeviceFilter* familyFilter();

  // True for the run-time and update-mode product ids of the three models.
  static bool isFamilyProductId(uint16_t productId);

private:
  Bridge2::DFUDevice m_device;
  boost::thread m_worker;
  PayloadSource m_payloadSource;
  bool m_payloadFromExecutable;
  ProgressHandler m_progressHandler;
  RestartWaitHandler m_restartWaitHandler;
  DataPhaseHandler m_dataPhaseHandler;
  std::string m_preferredSerialNumber;
  std::string m_preferredPortPath;
  std::atomic<bool> m_stopRequested{false};
  // From the moment the image has been sent whole until the transfer ends: a stop request waits.
  std::atomic<bool> m_manifesting{false};
  std::atomic<int> m_stopRequests{0};
  bool m_accessDenied = false;
  bool m_detachedNotFound = false;         // a detach was sent and the unit not found in update mode since
  Bridge2::tDownloadFailure m_lastFailure; // written by the worker before its result
};

} // namespace Kelo
