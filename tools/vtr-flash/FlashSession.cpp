/*
 * Drives one unit's update from search to result, reporting each step to an IFlashOutput and
 * filling a tFlashReport. run calls findUnit, which scans, records the unit and ends early when
 * there is nothing to do. update then starts the update session's worker and polls its events
 * every 200 ms. onEvent turns each event into steps and report fields, until onEnded maps the
 * final outcome to an exit code through end. State read across events lives in m_transferCode,
 * m_releaseBack, m_pendingProgress and the m_restartWaitShown and m_sentShown flags. The
 * constructors either borrow the caller's output or own a TextFlashOutput on a stream.
 */
#include "tools/vtr-flash/FlashSession.h"

#include "app/Payload.h"
#include "app/RevisionText.h"
#include "driver/Dfu.h"
#include "driver/ITransport.h"
#include "orbis/Clock.h"
#include "orbis/MessageBox.h"
#include "tools/cli-support/DeviceAccessProblem.h"
#include "tools/cli-support/HexText.h"
#include "tools/cli-support/PrintableText.h"
#include "tools/vtr-flash/InterruptSignal.h"
#include "tools/vtr-flash/ProgressDisplay.h"
#include "tools/vtr-flash/TextFlashOutput.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace Kelo::Flash {

using namespace std::chrono_literals;

namespace {
// This is both the poll period and, in effect, the interval between progress reports, which
// matches the 200 ms promised in IFlashOutput.
constexpr int kProgressPeriodMs = 200;
// Given when a transfer is stopped part-way.
constexpr const char* kRecoveryAdvice =
    "the controller has no complete firmware now and waits in update mode; run vtr-flash again "
    "to finish the update (it can be unplugged in the meantime)";
// Given only for the download-failed code.
constexpr const char* kFailureAdvice =
    "run vtr-flash again (it brings the controller back from an interrupted update); power-cycle "
    "the controller only if that fails too";

} // namespace

// A per-target session from FlashRun: the output is borrowed, and the index tags its steps.
FlashSession::FlashSession(const tFlashOptions& options, tFlashTarget target, size_t index,
                           const InterruptSignal& interrupt, IFlashOutput& output)
    : FlashSession(options, std::move(target), index, interrupt, nullptr, &output)
{
}

namespace {
// The single-session constructors use only the first --serial and the first --path; any further
// ones are ignored.
tFlashTarget firstTarget(const tFlashOptions& options)
{
  return {options.serials.empty() ? std::string() : options.serials.front(),
          options.portPaths.empty() ? std::string() : options.portPaths.front()};
}
} // namespace

// Whether the stream is a terminal is passed on to the TextFlashOutput this session then owns.
FlashSession::FlashSession(const tFlashOptions& options, const InterruptSignal& interrupt, FILE* stream)
    : FlashSession(options, interrupt, stream,
                   std::make_unique<TextFlashOutput>(stream, ::isatty(::fileno(stream)) == 1, false))
{
}

// The stream argument is not used here; the session owns the given output and always has index 0.
FlashSession::FlashSession(const tFlashOptions& options, const InterruptSignal& interrupt, FILE*,
                           std::unique_ptr<IFlashOutput> output)
    : FlashSession(options, firstTarget(options), 0, interrupt, std::move(output), nullptr)
{
}

// m_output binds to the borrowed output when there is one, otherwise to the owned one, so one of
// the two must be non-null. The tag starts from the target and is updated once the unit is found.
FlashSession::FlashSession(const tFlashOptions& options, tFlashTarget target, size_t index,
                           const InterruptSignal& interrupt, std::unique_ptr<IFlashOutput> ownOutput,
                           IFlashOutput* output)
    : m_options(options), m_target(std::move(target)), m_interrupt(interrupt), m_ownOutput(std::move(ownOutput)),
      m_output(output ? *output : *m_ownOutput), m_tag{index, m_target.serial, m_target.portPath}
{
  // The payload's release and size are set up front, so even a session that ends at the search
  // reports them. The size stays 0 when locatePayload finds nothing.
  m_report.payloadRelease = revisionText(VTRUpdaterUpgradeLogic::updaterFirmwareRevision);
  if (const auto payload = locatePayload())
    m_report.payloadBytes = payload->size;
  // The target's serial and port become preferences for the first scan.
  m_logic.setPreferredSerialNumber(m_target.serial);
  m_logic.setPreferredPortPath(m_target.portPath);
  m_session.setProgramName("vtr-flash");
}

FlashSession::~FlashSession() = default;

void FlashSession::say(const char* event, const std::string& text)
{
  say(tStep{.event = event, .message = text});
}

void FlashSession::say(tStep step)
{
  m_output.step(m_tag, step);
}

double FlashSession::secondsSince(std::chrono::steady_clock::time_point start) const
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each exit code this class returns passes through here. Outcome, code and duration are therefore
// set exactly once, and the "ended" step carries the release the unit was left on.
int FlashSession::end(eExitCode code, const char* outcome)
{
  m_report.exitCode = code;
  m_report.outcome = outcome;
  m_report.durationSeconds = secondsSince(m_started);
  say(tStep{.event = "ended",
            .message = fmt::format("ended: {}", outcome),
            .release = m_report.releaseAfter,
            .code = int(code),
            .outcome = std::string(outcome)});
  return code;
}

// The code follows the signal that stopped the run, for example 143 for SIGTERM.
int FlashSession::interrupted(const std::string& advice)
{
  say("stopped", "stopped: " + advice);
  return end(exitCodeForSignal(m_interrupt.signalNumber()), "interrupted");
}

int FlashSession::run()
{
  // The clock starts before the scan, so the duration includes the search.
  m_started = std::chrono::steady_clock::now();
  // findUnit returns -1 to go on to the update; any other value is final.
  if (const int code = findUnit(); code >= 0)
    return code;
  return update();
}

void FlashSession::warnOfSharedSerialNumber(const std::vector<tUnit>& units, const std::string& serial)
{
  // Units that report the same serial number cannot be told apart by --serial: their ports can.
  if (serial.empty() || !m_target.portPath.empty())
    return;
  std::vector<std::string> ports;
  for (const tUnit& unit : units)
    if (unit.serial == serial)
      ports.push_back(unit.portPath.empty() ? CliSupport::printableText(unit.node) : unit.portPath);
  // A serial reported by fewer than two units is unambiguous.
  if (ports.size() < 2)
    return;
  say("warning",
      fmt::format("warning: {} controllers report serial number {} (at {}); this run updates the one found last: "
                  "choose one with --path, or update them all with --all",
                  ports.size(), CliSupport::printableText(serial), fmt::join(ports, ", ")));
}

// Each step returns an exit code to end with, or -1 to go on.
int FlashSession::findUnit()
{
  say("looking", "looking for a controller");
  const bool found = m_logic.scanForDevice();
  // The interrupt is checked right after the scan and before anything is touched, which is why the
  // advice is "nothing was changed".
  if (m_interrupt.raised())
    return interrupted("nothing was changed");
  if (!found) {
    // The message names what was searched for; with both a serial and a port, it reads "no
    // controller with serial number A1 and port 1-2 found".
    std::string wanted = "no controller";
    if (!m_target.serial.empty())
      wanted += " with serial number " + CliSupport::printableText(m_target.serial);
    if (!m_target.portPath.empty())
      wanted += (m_target.serial.empty() ? " at port " : " and port ") + m_target.portPath;
    say("not-found", wanted + " found");
    if (const std::string problem = CliSupport::deviceAccessProblem(); !problem.empty())
      say("problem", problem);
    return end(eExitNoController, "no-controller");
  }

  const auto [info, installed, updater, updateAvailable] = m_logic.unitState();
  // Update mode is recognised by the device's protocol being the DFU-mode protocol.
  const bool updateMode = m_logic.device().protocol() == Driver::Dfu::kProtocolDfuMode;
  const auto location = Driver::locateDevice(m_logic.device().path());
  m_report.unit = tUnit{info.serialNumber,
                        info.manufacturer,
                        info.product,
                        info.vendorId,
                        info.productId,
                        info.revision,
                        updateMode,
                        m_logic.device().path(),
                        location.portPath,
                        location.node,
                        {}};
  // The release before the update is the one installed when the unit was found.
  m_report.releaseBefore = installed;
  // From here on, this session's steps carry the found unit's serial and port rather than what the
  // command line named.
  m_tag.serial = info.serialNumber;
  m_tag.portPath = location.portPath;
  say(tStep{.event = "found",
            .message = fmt::format("found {}, serial number {}{}, firmware {} (this updater carries {})",
                                   info.product.empty() ? "a controller" : CliSupport::printableText(info.product),
                                   CliSupport::printableText(info.serialNumber),
                                   location.portPath.empty() ? "" : ", port " + location.portPath, installed, updater),
            .release = installed});
  // The family is listed a second time only to count connected units. The "found last" warning
  // applies only when the target named neither a serial nor a port.
  const auto units = listFamilyUnits();
  if (m_target.serial.empty() && m_target.portPath.empty() && units.size() > 1)
    say("warning", fmt::format("{} controllers are connected: this one was found last (choose one with --serial or "
                               "--path, or update them all with --all)",
                               units.size()));
  warnOfSharedSerialNumber(units, info.serialNumber);
  // Later scans (after the reboot) must find this unit, not another one; its port stays too.
  if (!info.serialNumber.empty())
    m_logic.setPreferredSerialNumber(info.serialNumber);
  if (!location.portPath.empty())
    m_logic.setPreferredPortPath(location.portPath);

  // This check comes first: without --force, a unit already in update mode is handed to
  // leaveUpdateModeWhenUpToDate. When that returns true, the unit is back on its firmware and the
  // session ends as up to date.
  if (updateMode && !m_options.force && m_logic.leaveUpdateModeWhenUpToDate()) {
    say("up-to-date", "the controller was in update mode with up-to-date firmware: it was sent back to its firmware");
    m_report.releaseAfter = installed;
    return end(eExitUpdated, "up-to-date");
  }
  // Past the check above, a unit in update mode is always updated, even when updateAvailable is
  // false.
  if (updateMode) {
    // A unit in update mode was put there to be updated, by hand or by a cut-off update, whatever
    // release it reports.
    say("update-mode", "the controller is in update mode: finishing its update");
  } else if (!updateAvailable && !m_options.force) {
    // Without --force, a unit outside update mode with nothing to update ends here with code 0.
    say("up-to-date", "the controller is up to date");
    m_report.releaseAfter = installed;
    return end(eExitUpdated, "up-to-date");
  }
  // -1: findUnit found no reason to stop, so the update goes on.
  return -1;
}

int FlashSession::update()
{
  // The worker inherits a mask without the stopping signals, so a signal always reaches the
  // thread that waits for it.
  const sigset_t stopping = InterruptSignal::handledSignals();
  sigset_t previous;
  // The block is in place only while start creates the worker, which inherits it; this thread's
  // mask is restored straight after.
  pthread_sigmask(SIG_BLOCK, &stopping, &previous);
  const bool started = m_session.start(IUpdateSession::eStart::eSwitch);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // A session that could not start ends as update-failed before any event is read.
  if (!started)
    return end(eExitUpdateFailed, "update-failed");

  bool stopRequested = false;
  for (;;) {
    // One stop request: a unit checking a complete image is left to finish.
    if (!stopRequested && m_interrupt.waitFor(kProgressPeriodMs)) {
      m_session.requestStop();
      stopRequested = true;
    } else if (stopRequested) {
      m_session.waitForEvent(std::chrono::milliseconds(kProgressPeriodMs));
    }
    // Events are handled in batches, in the order the session queued them.
    for (const tUpdateSessionEvent& event : m_session.takeEvents()) {
      // The last progress, with the whole image, is drawn before the steps that follow it.
      if (event.kind != tUpdateSessionEvent::eProgress && m_pendingProgress && m_pendingProgress->sent > 0 &&
          m_pendingProgress->sent == m_pendingProgress->total) {
        m_output.progress(m_tag, *m_pendingProgress);
        m_pendingProgress.reset();
      }
      // Any final code joins the worker before returning, so the session never outlives the
      // worker.
      if (const int code = onEvent(event); code >= 0) {
        m_session.join();
        return code;
      }
    }
    // Only the latest progress of each poll is drawn; earlier ones in the batch are dropped. None
    // is drawn once the restart wait or the accepted step has been shown.
    if (m_pendingProgress && !m_restartWaitShown && !m_sentShown)
      m_output.progress(m_tag, *m_pendingProgress);
    m_pendingProgress.reset();
  }
}

int FlashSession::onEvent(const tUpdateSessionEvent& event)
{
  using Event = tUpdateSessionEvent;
  switch (event.kind) {
  case Event::eSwitching: say("switching", "switching the controller to update mode"); break;
  case Event::eInUpdateMode:
    say(tStep{.event = "in-update-mode",
              .message = fmt::format("in update mode, transfer size {}", event.transferSize),
              .transferSize = int(event.transferSize)});
    say("sending", "sending the firmware (do not disconnect the controller)");
    break;
  // Progress is only stored here; update decides whether to draw it.
  case Event::eProgress:
    m_report.bytesSent = event.sent;
    m_pendingProgress = tProgress{event.sent, event.total, event.seconds};
    break;
  case Event::eFinishing:
    say(tStep{.event = "finishing",
              .message =
                  fmt::format("the firmware was sent; the controller checks it and restarts (waiting up to {} s)",
                              (event.bound.count() + 999) / 1000),
              .seconds = double(event.bound.count()) / 1000});
    m_restartWaitShown = true;
    break;
  case Event::eSent: {
    // The session holds for 10 s before it reports: say what the wait is.
    m_report.bytesSent = event.sent;
    m_report.transferSeconds = event.seconds;
    const double rate = megabytesPerSecond(event.sent, event.seconds);
    say(tStep{.event = "accepted",
              .message = fmt::format("the controller accepted the firmware ({:.1f} MB/s); letting it restart", rate),
              .bytes = event.sent,
              .seconds = event.seconds,
              .rate = rate});
    m_sentShown = true;
    break;
  }
  case Event::eTransferEnded:
    // The transfer's code is kept for the eLooking, eBack and onEnded steps, which use it to tell
    // a successful transfer (> 0) from a failed one.
    m_transferCode = event.code;
    m_report.updaterCode = event.code;
    // The time from eSent is preferred; this one fills in only when eSent did not arrive.
    if (!m_report.transferSeconds && event.seconds > 0)
      m_report.transferSeconds = event.seconds;
    // A failure is recorded only when it names a step.
    if (event.failure.step != Bridge2::tDownloadFailure::eNone)
      m_report.failure = event.failure;
    // A positive code means the image was transferred; zero and negative codes are reported as a
    // failed transfer.
    if (event.code > 0)
      say(tStep{.event = "transfer-ended",
                .message = fmt::format("transfer finished after {:.1f} s ({:.1f} MB/s)", event.seconds,
                                       megabytesPerSecond(event.sent, event.seconds)),
                .bytes = event.sent,
                .seconds = event.seconds,
                .rate = megabytesPerSecond(event.sent, event.seconds),
                .code = int(event.code)});
    else
      say(tStep{.event = "transfer-ended", .message = "the transfer failed", .code = int(event.code)});
    break;
  case Event::eLooking:
    // Only the first search after a successful transfer prints the wait message.
    if (event.count == 1 && m_transferCode.value_or(0) > 0)
      say("waiting", "Update successful, waiting for reboot...");
    break;
  case Event::eQuestion: {
    const Orbis::eMessageBoxAnswer answer = Orbis::showMessageBox(
        "Your device is taking a long time to reconnect, would you like to try for another 5 min?\u201C",
        Orbis::eButtonsYesNo, Orbis::eYes, Orbis::eIconNone, nullptr);
    // Yes is passed on only when the box answered Yes and no stopping signal has been raised.
    m_session.answer(answer == Orbis::eYes && !m_interrupt.raised());
    break;
  }
  case Event::eBack:
    // The release is kept for the messages in onEnded, and becomes the report's release after.
    m_releaseBack = event.release;
    m_report.releaseAfter = event.release;
    // The "back" step is shown only after a successful transfer.
    if (m_transferCode.value_or(0) > 0)
      say(tStep{.event = "back",
                .message = "the controller is back with firmware " + event.release,
                .release = event.release});
    break;
  case Event::eEnded: return onEnded(event);
  }
  return -1;
}

int FlashSession::onEnded(const tUpdateSessionEvent& event)
{
  using Event = tUpdateSessionEvent;
  // The transfer's own code is preferred; the ended event's code applies only when no
  // eTransferEnded arrived.
  const int32_t code = m_transferCode.value_or(event.code);
  const std::string updater = revisionText(VTRUpdaterUpgradeLogic::updaterFirmwareRevision);
  const auto failedWith = [this](int32_t failure, const std::string& detail = {}) {
    say(tStep{.event = "failed",
              .message = fmt::format("the update failed, error {}{}{}", failure, detail.empty() ? "" : ": ", detail),
              .code = int(failure)});
  };
  switch (event.outcome) {
  case Event::eUpdated:
    // A unit may finish its update although the transfer was reported as failed (an answer lost
    // while it checked the image): the release it runs now is the truth.
    if (code < 0) {
      // Clearing the failure keeps the JSON report from showing a failure for a unit that ended
      // updated.
      m_report.failure.reset();
      say("updated", fmt::format("the transfer reported an error, but the controller is back with firmware {}: "
                                 "update successful",
                                 m_releaseBack));
    } else {
      say("updated", "update successful");
    }
    return end(eExitUpdated, "updated");
  case Event::eOtherRelease:
    // A unit that came back as a different product is told apart from one on another release,
    // though both end with exit code 1.
    if (event.otherProduct) {
      say("other-product",
          fmt::format("the controller came back as another product ({}, product id {}), not the one that was "
                      "updated",
                      CliSupport::printableText(event.unit.product), CliSupport::hex4(event.unit.productId)));
      failedWith(code);
      return end(eExitNotBack, "other-product");
    }
    say("other-release",
        fmt::format("it runs firmware {}, not the {} that was sent: the controller did not take the new firmware; "
                    "run vtr-flash again",
                    m_releaseBack, updater));
    failedWith(code);
    return end(eExitNotBack, "other-release");
  case Event::eNotBack: failedWith(code); return end(eExitNotBack, "not-back");
  case Event::eInUse:
    say("in-use", fmt::format("the controller with serial number {} is being updated by another program (vtr-updater "
                              "or vtr-flash); nothing was done: run vtr-flash again once that update has ended",
                              CliSupport::printableText(m_report.unit ? m_report.unit->serial : std::string())));
    // A unit busy with another program ends with the no-controller code, 2, but keeps its own
    // "in-use" outcome.
    return end(eExitNoController, "in-use");
  case Event::eNoUpdateMode:
    // A zero transfer size gets its own advice, since power-cycling may not cure it.
    if (event.zeroTransferSize) {
      say("no-update-mode",
          "the controller is in update mode but reports a transfer size of 0, so it cannot take the "
          "firmware: power-cycle it and run vtr-flash again; if it says so again, its update mode is faulty");
    } else {
      say("no-update-mode", "the controller did not enter update mode: power-cycle it and run vtr-flash again");
    }
    return end(eExitNoUpdateMode, "no-update-mode");
  case Event::eTransferFailed: {
    failedWith(code, m_report.failure ? Bridge2::describeDownloadFailure(*m_report.failure) : "");
    // The recovery advice is given only for the download-failed code.
    if (code == VTRUpdaterUpgradeLogic::eDownloadFailed)
      say("advice", kFailureAdvice);
    return end(eExitUpdateFailed, "update-failed");
  }
  case Event::eStopped:
    // The stop's advice depends on when it landed: before, during or after the transfer.
    switch (event.stoppedIn) {
    case Event::eBeforeTransfer:
      return interrupted(event.leftInUpdateMode
                             ? "nothing was written, but the controller did not come back from update mode: "
                               "power-cycle it"
                             : "nothing was written; the controller was sent back to its firmware");
    case Event::eDuringTransfer:
      return interrupted(fmt::format("the transfer was stopped after {:.1f} of {:.1f} MB; {}",
                                     double(m_report.bytesSent) / 1e6, double(m_report.payloadBytes) / 1e6,
                                     kRecoveryAdvice));
    case Event::eAfterTransfer:
      // A transfer code is present only when eTransferEnded arrived before the stop.
      return interrupted(m_transferCode ? "the firmware was sent; the controller restarts with it (check with "
                                          "vtr-flash --list)"
                                        : "the firmware had been sent completely; the controller restarts with it "
                                          "(check with vtr-flash --list)");
    }
  }
  // Any outcome the switches above do not return from ends as update-failed.
  return end(eExitUpdateFailed, "update-failed");
}

} // namespace Kelo::Flash
