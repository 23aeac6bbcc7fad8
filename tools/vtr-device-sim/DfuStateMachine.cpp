/*
 * Simulates a DFU 1.1 controller's side of the protocol in both modes. request() first calls
 * advance() to apply the time that has passed, then dispatches to runTimeRequest or dfuRequest;
 * downloads are written block by block into an IImageSink, GETSTATUS drives the sync, busy and
 * manifest states, and manifestation runs the sink's image check inline or through the
 * CheckLauncher. The caller supplies every time point, asks nextDeadline when advance is next due,
 * and collects results with takeAction and takeFinishedCheck. Injected faults from tDfuSettings
 * act until clearFaults.
 */
#include "tools/vtr-device-sim/DfuStateMachine.h"

namespace Kelo::DeviceSim {

using namespace Driver::Dfu;

namespace {

// The poll timeout a manifesting controller announces while its check has not ended.
constexpr uint32_t kCheckPollMs = 50;

std::chrono::milliseconds ms(uint32_t value)
{
  return std::chrono::milliseconds(value);
}

} // namespace

// kCanDnload is always set and no upload bit ever is, matching dfuRequest's stall on UPLOAD.
uint8_t tDfuSettings::attributes() const
{
  return static_cast<uint8_t>(kCanDnload | (manifestationTolerant ? kManifestationTolerant : 0) |
                              (willDetach ? kWillDetach : 0));
}

const char* actionName(DfuStateMachine::eAction action)
{
  switch (action) {
  case DfuStateMachine::eAction::eNone: return "none";
  case DfuStateMachine::eAction::eEnterDfuMode: return "enter-dfu-mode";
  case DfuStateMachine::eAction::eReboot: return "reboot";
  case DfuStateMachine::eAction::eDisconnect: return "disconnect";
  }
  return "none";
}

DfuStateMachine::DfuStateMachine(const tDfuSettings& settings, IImageSink& sink, eMode mode, uint16_t release,
                                 CheckLauncher launcher)
    : m_settings(settings), m_sink(sink), m_launcher(std::move(launcher)), m_mode(mode),
      m_state(mode == eMode::eRunTime ? eState::eAppIdle : eState::eDfuIdle), m_release(release)
{
}

// Every injected fault tests this flag and nothing here sets it back, so after this call no fault
// fires again, across mode changes too.
void DfuStateMachine::clearFaults()
{
  m_faultsCleared = true;
}

// Drops the transient state of a transfer but keeps m_firmwareValid, the byte and block counts and
// the fault flags, so re-entering DFU mode after an interrupted download starts in dfuERROR.
void DfuStateMachine::enterMode(eMode mode)
{
  m_mode = mode;
  m_stuck = false;
  m_writePending = false;
  m_manifestDone = false;
  m_busyUntil = {};
  // A check already launched holds its own reference to the ticket, so its result goes nowhere
  // once this drops ours.
  m_check.reset();
  if (mode == eMode::eRunTime) {
    m_state = eState::eAppIdle;
    m_status = eStatus::eOk;
  } else if (m_firmwareValid) {
    m_state = eState::eDfuIdle;
    m_status = eStatus::eOk;
  } else {
    // DFU 1.1 §6.1.2: no valid firmware to run.
    m_state = eState::eDfuError;
    m_status = eStatus::eErrFirmware;
  }
}

// Read and clear, so each action reaches the owner once; an action set before the owner takes the
// previous one replaces it.
DfuStateMachine::eAction DfuStateMachine::takeAction()
{
  const eAction action = m_action;
  m_action = eAction::eNone;
  return action;
}

std::optional<tImageCheck> DfuStateMachine::takeFinishedCheck()
{
  // Moving out of an optional leaves it engaged with a moved-from value, so the explicit reset is
  // what makes a second call return nothing.
  auto check = std::move(m_finishedCheck);
  m_finishedCheck.reset();
  return check;
}

void DfuStateMachine::startCheck(TimePoint now)
{
  // The ticket is shared with the job and outlives it however long it runs; m_checkReadyAt makes
  // the check last at least checkTimeMs even when the job ends sooner.
  auto ticket = std::make_shared<tCheckTicket>();
  m_check = ticket;
  m_checkReadyAt = now + ms(m_settings.checkTimeMs);
  // The job captures the image size as it is now and the sink by reference, so the sink must
  // outlive any launched job.
  auto job = [ticket, &sink = m_sink, size = m_bytes] {
    ticket->result = sink.check(size);
    ticket->done.store(true, std::memory_order_release);
  };
  if (m_launcher)
    m_launcher(std::move(job));
  else
    job();
}

uint32_t DfuStateMachine::manifestPollMs(TimePoint now) const
{
  // The later of the two ends is rounded up to whole milliseconds, so 12.3 ms left gives 13; when
  // nothing is left but the job still runs, the host is told to come back in kCheckPollMs.
  const TimePoint until = m_check ? std::max(m_busyUntil, m_checkReadyAt) : m_busyUntil;
  const auto left = std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
  if (left == 0 && checkRunning())
    return kCheckPollMs;
  return static_cast<uint32_t>(left);
}

std::optional<DfuStateMachine::TimePoint> DfuStateMachine::nextDeadline() const
{
  switch (m_state) {
  // A download frozen by busyForeverAtBlock never leaves dfuDNBUSY, so it has no deadline.
  case eState::eDfuDnbusy: return m_stuck ? std::nullopt : std::optional(m_busyUntil);
  case eState::eDfuManifest:
    // A running check tells its owner when it ends; nothing is due before. A unit stuck by an
    // injected fault has nothing due at all.
    if (m_stuck || checkRunning())
      return std::nullopt;
    return m_check ? std::max(m_busyUntil, m_checkReadyAt) : m_busyUntil;
  // A unit that detaches by itself has already asked to enter DFU mode; only the others wait for a
  // reset until m_detachUntil.
  case eState::eAppDetach: return m_settings.willDetach ? std::nullopt : std::optional(m_detachUntil);
  default: return std::nullopt;
  }
}

void DfuStateMachine::advance(TimePoint now)
{
  if (m_stuck)
    return;
  // getStatus has already cleared m_writePending, so the next GETSTATUS moves dfuDNLOAD-SYNC on to
  // dfuDNLOAD-IDLE.
  if (m_state == eState::eDfuDnbusy && now >= m_busyUntil) {
    m_state = eState::eDfuDnloadSync;
  } else if (m_state == eState::eDfuManifest) {
    // The result is taken only once the job is done and checkTimeMs has passed; a refused image
    // ends in dfuERROR with the check's status.
    if (m_check) {
      if (checkRunning() || now < m_checkReadyAt)
        return;
      m_lastCheck = std::move(m_check->result);
      m_check.reset();
      m_finishedCheck = m_lastCheck;
      if (m_lastCheck.status != eStatus::eOk) {
        fail(m_lastCheck.status);
        return;
      }
    }
    // Once the ticket is gone, later calls skip straight to waiting out manifestTimeMs.
    if (now < m_busyUntil)
      return;
    m_firmwareValid = true;
    // The release reported after manifestation is the configured rebootRelease when set, otherwise
    // the one the check returned.
    m_release = m_settings.rebootRelease.value_or(m_lastCheck.release);
    if (m_settings.manifestationTolerant) {
      // Marks manifestation over, so the next GETSTATUS in dfuMANIFEST-SYNC goes to dfuIDLE
      // instead of starting another check.
      m_manifestDone = true;
      m_state = eState::eDfuManifestSync;
    } else {
      m_state = eState::eDfuManifestWaitReset;
      if (m_settings.willDetach)
        m_action = eAction::eReboot;
    }
  } else if (m_state == eState::eAppDetach && !m_settings.willDetach && now >= m_detachUntil) {
    // DFU 1.1 §5.1: no reset came within wDetachTimeOut.
    m_state = eState::eAppIdle;
  }
}

// In DFU mode a reset during manifestation or with no valid image puts the unit in dfuERROR with
// errFIRMWARE; otherwise it asks for a reboot.
void DfuStateMachine::busReset(TimePoint now)
{
  // Advancing first lets a manifestation whose time is up finish before the reset is judged.
  advance(now);
  // In run-time mode only a reset in appDETACH does anything; every other state is kept.
  if (m_mode == eMode::eRunTime) {
    if (m_state == eState::eAppDetach)
      m_action = eAction::eEnterDfuMode;
    return;
  }
  // DFU 1.1 §6.2: a reset in DFU mode runs the firmware when it is valid.
  if (m_firmwareValid && m_state != eState::eDfuManifest)
    m_action = eAction::eReboot;
  else
    fail(eStatus::eErrFirmware);
}

void DfuStateMachine::fail(eStatus status)
{
  // Clearing m_stuck lets a unit frozen by an injected fault leave dfuDNBUSY or dfuMANIFEST; in
  // run-time mode state and status are left as they are.
  m_stuck = false;
  if (m_mode == eMode::eDfu) {
    m_state = eState::eDfuError;
    m_status = status;
  }
}

DfuStateMachine::tReply DfuStateMachine::stall(eStatus status)
{
  fail(status);
  return {eOutcome::eStall, {}};
}

DfuStateMachine::tReply DfuStateMachine::statusReply(uint32_t pollTimeoutMs) const
{
  tStatusRecord record;
  record.bStatus = static_cast<uint8_t>(m_status);
  record.setPollTimeout(pollTimeoutMs);
  record.bState = static_cast<uint8_t>(m_state);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return {eOutcome::eAck, std::vector<uint8_t>(bytes, bytes + sizeof record)};
}

DfuStateMachine::tReply DfuStateMachine::stateReply() const
{
  return {eOutcome::eAck, {static_cast<uint8_t>(m_state)}};
}

DfuStateMachine::tReply DfuStateMachine::request(eRequest request, uint16_t wValue, uint16_t wLength,
                                                 std::span<const uint8_t> data, TimePoint now)
{
  advance(now);
  // Records whether this is a GETSTATUS or GETSTATE sent before the announced busy time ran out.
  const bool poll = request == eRequest::eGetStatus || request == eRequest::eGetState;
  m_lastPollEarly = poll && now < m_busyUntil;
  // A device busy writing (or manifesting) does not answer at all.
  if (m_settings.strict && now < m_busyUntil)
    return {eOutcome::eNoAnswer, {}};
  if (m_mode == eMode::eRunTime)
    return runTimeRequest(request, wValue, now);
  return dfuRequest(request, wValue, wLength, data, now);
}

// DFU 1.1 §5: the run-time interface knows DETACH, GETSTATUS and GETSTATE.
DfuStateMachine::tReply DfuStateMachine::runTimeRequest(eRequest request, uint16_t wValue, TimePoint now)
{
  switch (request) {
  case eRequest::eDetach:
    if (m_state != eState::eAppIdle || (m_settings.detachRefused && !m_faultsCleared))
      return stall();
    m_state = eState::eAppDetach;
    // The host's wValue is capped by the unit's own timeout: asking 5000 ms of a unit set to 1000
    // gives 1000 ms.
    m_detachUntil = now + ms(std::min<uint32_t>(wValue, m_settings.detachTimeoutMs));
    if (m_settings.willDetach)
      m_action = eAction::eEnterDfuMode;
    return {};
  case eRequest::eGetStatus: return statusReply(0);
  case eRequest::eGetState: return stateReply();
  default: return stall();
  }
}

DfuStateMachine::tReply DfuStateMachine::dfuRequest(eRequest request, uint16_t wValue, uint16_t wLength,
                                                    std::span<const uint8_t> data, TimePoint now)
{
  switch (request) {
  case eRequest::eGetStatus: return getStatus(now);
  case eRequest::eGetState: return stateReply();
  case eRequest::eDnload:
    // DNLOAD is legal only from dfuIDLE, which starts a new image, or dfuDNLOAD-IDLE, which
    // continues one.
    if (m_state != eState::eDfuIdle && m_state != eState::eDfuDnloadIdle)
      return stall();
    return dnload(wValue, wLength, data);
  case eRequest::eAbort:
    // DFU 1.1 §6.1.4: from the idle states only.
    if (m_state != eState::eDfuIdle && m_state != eState::eDfuDnloadIdle && m_state != eState::eDfuUploadIdle)
      return stall();
    m_state = eState::eDfuIdle;
    m_status = eStatus::eOk;
    return {};
  case eRequest::eClrStatus:
    // DFU 1.1 §6.1.3: leaves dfuERROR; anywhere else it is an illegal request.
    if (m_state != eState::eDfuError)
      return stall();
    m_state = eState::eDfuIdle;
    m_status = eStatus::eOk;
    return {};
  case eRequest::eDetach:
  case eRequest::eUpload: // bitCanUpload is clear
  default: return stall();
  }
}

// DFU 1.1 §6.1.1.
DfuStateMachine::tReply DfuStateMachine::dnload(uint16_t wValue, uint16_t wLength, std::span<const uint8_t> data)
{
  if (wLength == 0) {
    // The empty block ends the download; in dfuIDLE there is nothing to end.
    if (m_state != eState::eDfuDnloadIdle)
      return stall();
    // m_manifestDone is cleared so the following GETSTATUS begins manifestation rather than
    // reporting it finished.
    m_state = eState::eDfuManifestSync;
    m_manifestDone = false;
    return {};
  }
  if (wLength > m_settings.transferSize || data.size() != wLength)
    return stall();
  if (m_state == eState::eDfuIdle) {
    // A new download overwrites the firmware in place: from here on there is none to run.
    if (!m_sink.begin())
      return stall(eStatus::eErrWrite);
    m_firmwareValid = false;
    m_blocks = 0;
    m_bytes = 0;
    // The first block's number is whatever the host sends; every later block must follow by one,
    // wrapping from 65535 to 0 through the uint16_t cast below.
    m_nextBlock = wValue;
  }
  if (wValue != m_nextBlock)
    return stall(eStatus::eErrAddress);
  if (m_bytes + wLength > m_settings.largestImage)
    return stall(eStatus::eErrAddress);
  // m_blocks counts blocks already written, so disconnectAtBlock 0 drops the first block
  // unwritten; the fault fires once, since nothing clears m_disconnectUsed.
  if (m_settings.disconnectAtBlock && m_blocks == *m_settings.disconnectAtBlock && !m_disconnectUsed &&
      !m_faultsCleared) {
    m_disconnectUsed = true;
    m_action = eAction::eDisconnect;
    return {eOutcome::eNoAnswer, {}};
  }
  if (!m_sink.write(m_bytes, data))
    return stall(eStatus::eErrWrite);
  m_bytes += wLength;
  ++m_blocks;
  m_nextBlock = static_cast<uint16_t>(wValue + 1);
  m_writePending = true;
  m_state = eState::eDfuDnloadSync;
  return {};
}

// DFU 1.1 §6.1.2.
DfuStateMachine::tReply DfuStateMachine::getStatus(TimePoint now)
{
  switch (m_state) {
  case eState::eDfuDnloadSync:
    if (!m_writePending) {
      m_state = eState::eDfuDnloadIdle;
      return statusReply(0);
    }
    m_writePending = false;
    // m_blocks already includes the block just written, so errorAtBlock 2 fails at the GETSTATUS
    // after the third block, zero-based index 2.
    if (m_settings.errorAtBlock && m_blocks == *m_settings.errorAtBlock + 1 && !m_faultsCleared) {
      fail(m_settings.errorStatus);
      return statusReply(0);
    }
    if (m_settings.busyForeverAtBlock && m_blocks == *m_settings.busyForeverAtBlock + 1 && !m_faultsCleared) {
      m_state = eState::eDfuDnbusy;
      m_stuck = true;
      return statusReply(m_settings.pollTimeoutMs);
    }
    // With no poll timeout the block counts as written at once and dfuDNBUSY is skipped.
    if (m_settings.pollTimeoutMs == 0) {
      m_state = eState::eDfuDnloadIdle;
      return statusReply(0);
    }
    m_state = eState::eDfuDnbusy;
    // A strict unit now answers nothing until m_busyUntil; advance then moves it to
    // dfuDNLOAD-SYNC.
    m_busyUntil = now + ms(m_settings.pollTimeoutMs);
    return statusReply(m_settings.pollTimeoutMs);
  case eState::eDfuManifestSync:
    if (m_manifestDone) {
      m_state = eState::eDfuIdle;
      return statusReply(0);
    }
    // The answer comes at once, as firmware gives it: the image is checked while the host waits
    // the announced time, and a refused image shows as dfuERROR at the next poll.
    m_state = eState::eDfuManifest;
    m_busyUntil = now + ms(m_settings.manifestTimeMs);
    startCheck(now);
    // manifestForever freezes the unit in dfuMANIFEST, so the advance below does nothing and the
    // check's result is never collected.
    m_stuck = m_settings.manifestForever && !m_faultsCleared;
    advance(now); // a check that has ended and a manifestation time of 0 end at once
    if (m_state == eState::eDfuManifest)
      return statusReply(m_stuck ? m_settings.manifestTimeMs
                                 : std::max(m_settings.manifestTimeMs, manifestPollMs(now)));
    // Manifestation ended at once: dfuERROR asks for no wait, while a finished manifestation still
    // announces manifestTimeMs.
    return statusReply(m_state == eState::eDfuError ? 0 : m_settings.manifestTimeMs);
  case eState::eDfuDnbusy: {
    if (m_stuck)
      return statusReply(m_settings.pollTimeoutMs);
    // Only a lenient device answers here: it tells the time still to wait.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_busyUntil - now);
    // The remaining busy time, rounded up to whole milliseconds and never negative.
    return statusReply(static_cast<uint32_t>(std::max<int64_t>(0, left.count())));
  }
  case eState::eDfuManifest: return statusReply(m_stuck ? m_settings.manifestTimeMs : manifestPollMs(now));
  // Every other state, dfuIDLE and dfuERROR among them, is reported unchanged with no poll
  // timeout.
  default: return statusReply(0);
  }
}

} // namespace Kelo::DeviceSim
