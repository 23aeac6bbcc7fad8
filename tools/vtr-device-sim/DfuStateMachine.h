#pragma once
// The DFU 1.1 side of a simulated controller: the run-time states (appIDLE, appDETACH) and the
// DFU-mode state machine (DFU 1.1 §6, appendix A), one switch per request that stalls whatever
// the standard does not allow in the current state and moves to dfuERROR in DFU mode. Time comes
// in as a parameter so tests can drive it without waiting.

#include "driver/Dfu.h"
#include "orbis/Clock.h"
#include "tools/vtr-device-sim/ImageSink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Kelo::DeviceSim {

struct tDfuSettings {
  uint16_t transferSize = 4096;    // wTransferSize
  uint16_t detachTimeoutMs = 1000; // wDetachTimeOut
  uint32_t pollTimeoutMs = 10;     // bwPollTimeout after each block
  uint32_t manifestTimeMs = 200;   // bwPollTimeout of the manifestation phase
  bool manifestationTolerant = false;
  bool willDetach = true; // detaches (and reboots after manifestation) by itself
  bool strict = false;    // no answer to a poll that comes before bwPollTimeout passed
  uint64_t largestImage = uint64_t{1} << 30;
  uint32_t checkTimeMs = 0; // the image check takes at least this long (a slow controller)

  // Faults.
  bool detachRefused = false;
  std::optional<uint32_t> errorAtBlock; // 0-based count of data blocks
  Driver::Dfu::eStatus errorStatus = Driver::Dfu::eStatus::eErrWrite;
  std::optional<uint32_t> disconnectAtBlock;  // fires once
  std::optional<uint32_t> busyForeverAtBlock; // dfuDNBUSY after this block, until a reset or abort
  bool manifestForever = false;               // dfuMANIFEST never ends
  std::optional<uint16_t> rebootRelease;      // reboot with this release whatever the image holds

  uint8_t attributes() const;
};

class DfuStateMachine {
public:
  using TimePoint = Orbis::IClock::time_point;
  using eState = Driver::Dfu::eState;
  using eStatus = Driver::Dfu::eStatus;
  using eRequest = Driver::Dfu::eRequest;

  enum class eMode { eRunTime, eDfu };
  enum class eOutcome { eAck, eStall, eNoAnswer };
  // What the controller must do on the bus after a request, a reset or the passing of time.
  enum class eAction {
    eNone,
    eEnterDfuMode, // leave the bus and come back in DFU mode
    eReboot,       // leave the bus and come back in run-time mode
    eDisconnect,   // leave the bus (injected fault)
  };

  struct tReply {
    eOutcome outcome = eOutcome::eAck;
    std::vector<uint8_t> data;
  };

  // Runs a job (the image check) somewhere, and lets the owner know when it has ended. Empty: the
  // job runs at once on the calling thread.
  using CheckLauncher = std::function<void(std::function<void()> job)>;

  DfuStateMachine(const tDfuSettings& settings, IImageSink& sink, eMode mode, uint16_t release,
                  CheckLauncher launcher = {});

  // A DFU class request addressed to the DFU interface.
  tReply request(eRequest request, uint16_t wValue, uint16_t wLength, std::span<const uint8_t> data, TimePoint now);
  // A USB reset of the port.
  void busReset(TimePoint now);
  // Moves the timed states on: dfuDNBUSY and dfuMANIFEST end, appDETACH gives up.
  void advance(TimePoint now);
  // The earliest time advance() has something to do, if any.
  std::optional<TimePoint> nextDeadline() const;
  // The action pending, cleared by the call.
  eAction takeAction();
  // Called when the controller comes back on the bus.
  void enterMode(eMode mode);
  // The injected faults stop (the cause went away); the unit behaves as configured otherwise.
  void clearFaults();

  eMode mode() const { return m_mode; }
  eState state() const { return m_state; }
  eStatus status() const { return m_status; }
  uint16_t release() const { return m_release; }
  bool firmwareValid() const { return m_firmwareValid; }
  uint32_t blocksReceived() const { return m_blocks; }
  uint64_t bytesReceived() const { return m_bytes; }
  // The check that ended since the last call, once.
  std::optional<tImageCheck> takeFinishedCheck();
  // True while a launched image check has not ended.
  bool checkRunning() const { return m_check && !m_check->done.load(std::memory_order_acquire); }
  // True when the last request was a poll that came before the last bwPollTimeout had passed.
  bool lastPollEarly() const { return m_lastPollEarly; }

private:
  struct tCheckTicket {
    std::atomic<bool> done{false};
    tImageCheck result; // written before `done`
  };

  tReply runTimeRequest(eRequest request, uint16_t wValue, TimePoint now);
  tReply dfuRequest(eRequest request, uint16_t wValue, uint16_t wLength, std::span<const uint8_t> data, TimePoint now);
  tReply dnload(uint16_t wValue, uint16_t wLength, std::span<const uint8_t> data);
  tReply getStatus(TimePoint now);
  tReply statusReply(uint32_t pollTimeoutMs) const;
  tReply stateReply() const;
  // Refuses a request: a stall, and in DFU mode dfuERROR with the given status.
  tReply stall(eStatus status = eStatus::eErrStalledPkt);
  void fail(eStatus status);
  void startCheck(TimePoint now);
  // How long a host should wait before polling again during the manifestation.
  uint32_t manifestPollMs(TimePoint now) const;

  const tDfuSettings m_settings;
  IImageSink& m_sink;
  const CheckLauncher m_launcher;
  eMode m_mode;
  eState m_state;
  eStatus m_status = eStatus::eOk;
  eAction m_action = eAction::eNone;
  uint16_t m_release;
  bool m_firmwareValid = true;

  TimePoint m_busyUntil{};     // the device does not poll before this (last bwPollTimeout)
  TimePoint m_detachUntil{};   // appDETACH gives up at this time
  bool m_writePending = false; // a block was received and not yet "written"
  bool m_manifestDone = false; // manifestation finished (tolerant devices return to MANIFEST-SYNC)
  bool m_lastPollEarly = false;
  bool m_faultsCleared = false;
  bool m_disconnectUsed = false;
  bool m_stuck = false;     // an injected fault keeps dfuDNBUSY or dfuMANIFEST from ending
  uint32_t m_blocks = 0;    // data blocks received in this download
  uint16_t m_nextBlock = 0; // the wBlockNum expected next
  uint64_t m_bytes = 0;
  tImageCheck m_lastCheck;
  std::shared_ptr<tCheckTicket> m_check; // the check of this manifestation, until its result is used
  TimePoint m_checkReadyAt{};            // its result is not used before this
  std::optional<tImageCheck> m_finishedCheck;
};

const char* actionName(DfuStateMachine::eAction action);

} // namespace Kelo::DeviceSim
