/*
 * Runs one session on a worker thread: run switches the unit into update mode, transfers the
 * image, holds, then looks for the unit until it returns or the user gives up. Every step is
 * posted as an event into a deque under m_mutex, and m_changed wakes waitForEvent and awaitAnswer.
 * end posts the single eEnded, releases the sleep inhibitor and unit lock, restores the preferred
 * serial number and clears m_running under the same lock. start refuses while running and joins a
 * finished worker before making a new one.
 */
#include "app/UpdateSession.h"

#include "bridge2/VantorFamily.h"
#include "driver/Dfu.h"
#include "orbis/Clock.h"
#include "orbis/Diagnostics.h"

namespace Kelo {

using namespace std::chrono_literals;

namespace {
constexpr auto kPauseSlice = 250ms;
constexpr const char* kTraceTag = "+Kelo.Update";

double secondsBetween(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end)
{
  return std::chrono::duration<double>(end - start).count();
}
} // namespace

UpdateSession::UpdateSession(VTRUpdaterUpgradeLogic& logic) : m_logic(logic) {}

UpdateSession::~UpdateSession()
{
  stop();
}

bool UpdateSession::start(eStart how)
{
  if (m_running)
    return false;
  // A worker that has posted eEnded may still be joinable; assigning a new thread over a joinable
  // one would call std::terminate.
  join();
  {
    std::lock_guard lock(m_mutex);
    m_events.clear();
    m_answer.reset();
    m_stop = false;
  }
  // Without this, a stop requested in the previous session would end the new one at once.
  m_logic.clearStopRequest();
  // Set before the thread exists, so running() is already true when start returns.
  m_running = true;
  m_worker = std::thread([this, how] { run(how); });
  return true;
}

std::vector<tUpdateSessionEvent> UpdateSession::takeEvents()
{
  std::lock_guard lock(m_mutex);
  // Copy and clear happen under one lock, so an event posted meanwhile lands either in this batch
  // or the next, never lost.
  std::vector<Event> events(m_events.begin(), m_events.end());
  m_events.clear();
  return events;
}

bool UpdateSession::waitForEvent(std::chrono::milliseconds timeout)
{
  std::unique_lock lock(m_mutex);
  // The predicate covers spurious wakeups; a timeout with the queue still empty returns false.
  return m_changed.wait_for(lock, timeout, [this] { return !m_events.empty(); });
}

void UpdateSession::requestStop()
{
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  // m_stop is set whatever the state, but start resets it, so a request made while idle does not
  // carry over.
  if (m_running)
    m_logic.requestStop();
}

void UpdateSession::answer(bool waitLonger)
{
  {
    std::lock_guard lock(m_mutex);
    m_answer = waitLonger;
  }
  m_changed.notify_all();
}

void UpdateSession::stop()
{
  if (m_running) {
    requestStop();
    // Asked again: nothing may outlive the session, not even the unit's check of the image.
    m_logic.requestStop();
  }
  join();
}

void UpdateSession::join()
{
  if (m_worker.joinable())
    m_worker.join();
}

void UpdateSession::post(Event event)
{
  // The observer runs outside the lock, so it may call answer or requestStop without deadlocking.
  if (m_observer)
    m_observer(event);
  {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
  }
  m_changed.notify_all();
}

void UpdateSession::end(Event event)
{
  // Callers fill only the outcome fields; kind is forced here, and unitPresent comes from whether
  // the logic's device is still open.
  event.kind = Event::eEnded;
  event.unitPresent = m_logic.device().isOpen();
  m_sleepInhibitor.release();
  m_unitLock.release();
  // Later scans of the front end look for whatever unit they looked for before.
  m_logic.setPreferredSerialNumber(m_previousSerial);
  Orbis::trace(kTraceTag, "session ended, outcome " + std::to_string(event.outcome));
  {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
    // Cleared in the same locked step that queues eEnded, so a caller that reads running() as
    // false and then calls takeEvents always gets eEnded.
    m_running = false;
  }
  m_changed.notify_all();
}

void UpdateSession::endStopped()
{
  // A unit still open in update mode goes back to its firmware, as does one that was detached
  // and not yet found again: a stop before the transfer changes nothing.
  auto& device = m_logic.device();
  bool leftInUpdateMode = false;
  if (device.isOpen() && device.protocol() == Driver::Dfu::kProtocolDfuMode) {
    device.leaveDFUMode();
    device.close();
  } else if (m_logic.switchInterrupted()) {
    // leftInUpdateMode becomes true only when the detached unit could not be returned to its
    // firmware.
    leftInUpdateMode = !m_logic.returnFromInterruptedSwitch();
  }
  // Not begun gives eBeforeTransfer; begun with the whole image sent gives eAfterTransfer; begun
  // otherwise gives eDuringTransfer.
  end({.outcome = Event::eStopped,
       .stoppedIn = !m_transferBegun ? Event::eBeforeTransfer
                    : m_sentWhole    ? Event::eAfterTransfer
                                     : Event::eDuringTransfer,
       .leftInUpdateMode = leftInUpdateMode});
}

bool UpdateSession::pause(std::chrono::milliseconds length)
{
  // pause(600ms) sleeps 250, 250 and 100 ms; a zero or negative length only checks m_stop. The
  // final check catches a stop during the last slice.
  while (length.count() > 0) {
    {
      std::lock_guard lock(m_mutex);
      if (m_stop)
        return false;
    }
    const auto slice = std::min<std::chrono::milliseconds>(length, kPauseSlice);
    Orbis::Clock::sleepFor(slice);
    length -= slice;
  }
  std::lock_guard lock(m_mutex);
  return !m_stop;
}

std::optional<bool> UpdateSession::awaitAnswer()
{
  std::unique_lock lock(m_mutex);
  // An answer given before the question was posted is discarded, and a stop wins over an answer
  // that arrives with it.
  m_answer.reset();
  m_changed.wait(lock, [this] { return m_answer.has_value() || m_stop; });
  if (m_stop)
    return std::nullopt;
  return m_answer;
}

void UpdateSession::run(eStart how)
{
  m_sent = 0;
  m_sentWhole = false;
  m_transferBegun = false;
  // Saved so end can give the front end's later scans back their earlier target.
  m_previousSerial = m_logic.preferredSerialNumber();
  if (m_logic.device().isOpen())
    m_unit = m_logic.device().info();
  // Every later scan must find this unit, not another one of the family.
  if (!m_unit.serialNumber.empty())
    m_logic.setPreferredSerialNumber(m_unit.serialNumber);
  // Only eInUse ends the session; eUnavailable (no serial number or no runtime folder) lets it go
  // on without a lock.
  if (m_unitLock.acquire(m_unit.serialNumber) == UnitLock::eResult::eInUse)
    return end({.outcome = Event::eInUse});

  post({.kind = Event::eSwitching});
  const bool inUpdateMode = switchIntoUpdateMode(how);
  // Checked before the switch's result, so a stop during the switch ends as stopped even if the
  // switch succeeded.
  if (m_logic.stopRequested())
    return endStopped();
  auto& device = m_logic.device();
  if (!inUpdateMode) {
    // Tells apart a unit that reached update mode but reported a transfer size of 0.
    const bool zero =
        device.isOpen() && device.protocol() == Driver::Dfu::kProtocolDfuMode && device.transferSize() == 0;
    return end({.outcome = Event::eNoUpdateMode, .zeroTransferSize = zero});
  }
  if (m_unit.serialNumber.empty())
    m_unit = device.info();
  post({.kind = Event::eInUpdateMode, .transferSize = device.transferSize()});

  // With no product and no serial number the reason reads "Updating the firmware of a controller".
  m_sleepInhibitor.acquire(m_programName, "Updating the firmware of " +
                                              (m_unit.product.empty() ? std::string("a controller") : m_unit.product) +
                                              (m_unit.serialNumber.empty() ? "" : " " + m_unit.serialNumber));
  m_dataStarted = Orbis::Clock::now();
  m_dataSeconds = 0;
  // The data phase's start resets the clock; its end records the duration and posts the final
  // eProgress with sent == total.
  m_logic.setDataPhaseHandler([this](bool ended, uint64_t total) {
    if (!ended) {
      m_dataStarted = Orbis::Clock::now();
      return;
    }
    m_dataSeconds = secondsBetween(m_dataStarted, Orbis::Clock::now());
    m_sent = total;
    post({.kind = Event::eProgress, .sent = total, .total = total, .seconds = m_dataSeconds});
  });
  // A handler set before (a test's) still hears the progress first.
  const VTRUpdaterUpgradeLogic::ProgressHandler earlier = m_logic.progressHandler();
  // Below total each call posts eProgress with the elapsed time; at total it marks the image as
  // sent whole and posts eSent with the data phase's length.
  m_logic.setProgressHandler([this, earlier](uint64_t sent, uint64_t total) {
    if (earlier)
      earlier(sent, total);
    m_sent = sent;
    if (sent < total)
      return post({.kind = Event::eProgress,
                   .sent = sent,
                   .total = total,
                   .seconds = secondsBetween(m_dataStarted, Orbis::Clock::now())});
    m_sentWhole = true;
    post({.kind = Event::eSent, .sent = sent, .total = total, .seconds = m_dataSeconds});
  });
  // Setting m_sentWhole here makes a stop during the restart wait count as eAfterTransfer.
  m_logic.setRestartWaitHandler([this](std::chrono::milliseconds bound) {
    m_sentWhole = true;
    post({.kind = Event::eFinishing, .bound = bound});
  });
  // Set before transfer, so a stop inside it is classified by m_sentWhole alone.
  m_transferBegun = true;
  const int32_t code = m_logic.transfer();
  // The handlers capture this; they are restored or cleared before the worker goes on.
  m_logic.setProgressHandler(earlier);
  m_logic.setRestartWaitHandler(nullptr);
  m_logic.setDataPhaseHandler(nullptr);
  if (m_logic.stopRequested() || !pause(kHold))
    return endStopped();
  post({.kind = Event::eTransferEnded,
        .sent = m_sent,
        .seconds = m_dataSeconds,
        .code = code,
        .failure = m_logic.lastDownloadFailure()});
  // Any other code ends at once as eTransferFailed, without looking for the unit.
  if (code == VTRUpdaterUpgradeLogic::eTransferred || code == VTRUpdaterUpgradeLogic::eDownloadFailed)
    return lookForTheUnit(code);
  end({.code = code, .outcome = Event::eTransferFailed});
}

bool UpdateSession::switchIntoUpdateMode(eStart how)
{
  auto& device = m_logic.device();
  if (device.isOpen() && device.protocol() == Driver::Dfu::kProtocolDfuMode)
    return device.transferSize() != 0;
  // A unit power-cycled by hand may already wait in update mode; otherwise detach it again.
  if (how == eStart::eReopen && m_logic.reopenInUpdateMode())
    return true;
  // eSwitch uses the unit as the last scan left it; eRescan, and eReopen when reopening failed,
  // scan first.
  if (how != eStart::eSwitch && !m_logic.stopRequested()) {
    m_logic.scanForDevice();
    if (m_logic.device().isOpen() && m_unit.serialNumber.empty())
      m_unit = m_logic.device().info();
  }
  return !m_logic.stopRequested() && m_logic.rebootIntoUpdateMode();
}

void UpdateSession::lookForTheUnit(int32_t code)
{
  const bool failed = code != VTRUpdaterUpgradeLogic::eTransferred;
  // Each miss posts eLooking and sleeps 1 s; after 300 misses a failed transfer ends, otherwise
  // the user is asked, and a yes restarts the count so the next miss reports 1.
  for (int count = 1;; ++count) {
    if (m_logic.scanForDevice()) {
      const auto state = m_logic.unitState();
      const bool inUpdateMode = m_logic.device().protocol() == Driver::Dfu::kProtocolDfuMode;
      // Still (or again) in update mode after a failure: the failure stands.
      if (failed && inUpdateMode)
        return end({.code = code, .outcome = Event::eTransferFailed});
      post({.kind = Event::eBack, .unit = state.info, .release = state.installed});
      // A unit that came back with the ids of another model is not the one that was updated.
      const bool otherProduct = Bridge2::modelKeys(state.info.productId) != Bridge2::modelKeys(m_unit.productId);
      // eUpdated needs the same model keys, a unit out of update mode and the updater's release
      // installed; anything else is eOtherRelease, or eTransferFailed after a failed transfer.
      if (!otherProduct && !inUpdateMode && state.installed == state.updater)
        return end({.code = code, .outcome = Event::eUpdated});
      return end({.code = code,
                  .outcome = failed ? Event::eTransferFailed : Event::eOtherRelease,
                  .otherProduct = otherProduct});
    }
    post({.kind = Event::eLooking, .count = count});
    if (count >= kRebootWaitSteps) {
      // After a failure the wait is the reboot wait's, without its question.
      if (failed)
        return end({.code = code, .outcome = Event::eTransferFailed});
      post({.kind = Event::eQuestion, .count = count});
      const auto answer = awaitAnswer();
      if (!answer)
        return endStopped();
      if (!*answer)
        return end({.code = code, .outcome = Event::eNotBack});
      // The question counts as a step of the next wait.
      count = 0;
    }
    if (!pause(1s))
      return endStopped();
  }
}

} // namespace Kelo
