#include "tools/vtr-flash/FlashSession.h"

#include "app/Payload.h"
#include "app/RevisionText.h"
#include "driver/Dfu.h"
#include "orbis/Clock.h"
#include "orbis/MessageBox.h"
#include "tools/cli-support/DeviceAccessProblem.h"
#include "tools/cli-support/HexText.h"
#include "tools/cli-support/PrintableText.h"
#include "tools/vtr-flash/InterruptSignal.h"
#include "tools/vtr-flash/ProgressDisplay.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace Kelo::Flash {

using namespace std::chrono_literals;

namespace {
constexpr int kProgressPeriodMs = 200;
constexpr const char* kRecoveryAdvice =
    "the controller has no complete firmware now and waits in update mode; run vtr-flash again "
    "to finish the update (it can be unplugged in the meantime)";
constexpr const char* kFailureAdvice =
    "run vtr-flash again (it brings the controller back from an interrupted update); power-cycle "
    "the controller only if that fails too";

} // namespace

FlashSession::FlashSession(const tFlashOptions& options, const InterruptSignal& interrupt, FILE* stream)
    : m_options(options), m_interrupt(interrupt), m_stream(stream), m_progress(stream, ::isatty(::fileno(stream)) == 1)
{
  m_report.payloadRelease = revisionText(VTRUpdaterUpgradeLogic::updaterFirmwareRevision);
  if (const auto payload = locatePayload())
    m_report.payloadBytes = payload->size;
  m_logic.setPreferredSerialNumber(options.serial);
  m_session.setProgramName("vtr-flash");
}

void FlashSession::say(const std::string& text)
{
  std::fprintf(m_stream, "vtr-flash: %s\n", text.c_str());
  std::fflush(m_stream);
}

double FlashSession::secondsSince(std::chrono::steady_clock::time_point start) const
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int FlashSession::end(eExitCode code, const char* outcome)
{
  m_report.exitCode = code;
  m_report.outcome = outcome;
  m_report.durationSeconds = secondsSince(m_started);
  return code;
}

int FlashSession::interrupted(const std::string& advice)
{
  say("stopped: " + advice);
  return end(exitCodeForSignal(m_interrupt.signalNumber()), "interrupted");
}

int FlashSession::run()
{
  m_started = std::chrono::steady_clock::now();
  if (const int code = findUnit(); code >= 0)
    return code;
  return update();
}

void FlashSession::warnOfSharedSerialNumber(const std::vector<tUnit>& units, const std::string& serial)
{
  // Units that report the same serial number cannot be told apart by --serial: one of them is
  // updated, and every later run finds that one again and calls it up to date.
  if (serial.empty())
    return;
  std::vector<std::string> paths;
  for (const tUnit& unit : units)
    if (unit.serial == serial)
      paths.push_back(CliSupport::printableText(unit.path));
  if (paths.size() < 2)
    return;
  say(fmt::format("warning: {} controllers report serial number {} ({}); this run updates the one found last, "
                  "and --serial cannot choose between them: connect them one at a time",
                  paths.size(), CliSupport::printableText(serial), fmt::join(paths, ", ")));
}

// Each step returns an exit code to end with, or -1 to go on.
int FlashSession::findUnit()
{
  say("looking for a controller");
  const bool found = m_logic.scanForDevice();
  if (m_interrupt.raised())
    return interrupted("nothing was changed");
  if (!found) {
    say(m_options.serial.empty() ? "no controller found"
                                 : "no controller with serial number " + m_options.serial + " found");
    if (const std::string problem = CliSupport::deviceAccessProblem(); !problem.empty())
      say(problem);
    return end(eExitNoController, "no-controller");
  }

  const auto [info, installed, updater, updateAvailable] = m_logic.unitState();
  const bool updateMode = m_logic.device().protocol() == Driver::Dfu::kProtocolDfuMode;
  m_report.unit = tUnit{info.serialNumber, info.manufacturer, info.product, info.vendorId,
                        info.productId,    info.revision,     updateMode,   m_logic.device().path()};
  m_report.releaseBefore = installed;
  say(fmt::format("found {}, serial number {}, firmware {} (this updater carries {})",
                  info.product.empty() ? "a controller" : CliSupport::printableText(info.product),
                  CliSupport::printableText(info.serialNumber), installed, updater));
  const auto units = listFamilyUnits();
  if (m_options.serial.empty() && units.size() > 1)
    say(fmt::format("{} controllers are connected: this one was found last (choose one with --serial)", units.size()));
  warnOfSharedSerialNumber(units, info.serialNumber);
  // Later scans (after the reboot) must find this unit, not another one.
  if (!info.serialNumber.empty())
    m_logic.setPreferredSerialNumber(info.serialNumber);

  if (updateMode && !m_options.force && m_logic.leaveUpdateModeWhenUpToDate()) {
    say("the controller was in update mode with up-to-date firmware: it was sent back to its firmware");
    m_report.releaseAfter = installed;
    return end(eExitUpdated, "up-to-date");
  }
  if (updateMode) {
    // A unit in update mode was put there to be updated, by hand or by a cut-off update, whatever
    // release it reports.
    say("the controller is in update mode: finishing its update");
  } else if (!updateAvailable && !m_options.force) {
    say("the controller is up to date");
    m_report.releaseAfter = installed;
    return end(eExitUpdated, "up-to-date");
  }
  return -1;
}

int FlashSession::update()
{
  // The worker inherits a mask without the stopping signals, so a signal always reaches the
  // thread that waits for it.
  const sigset_t stopping = InterruptSignal::handledSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &stopping, &previous);
  const bool started = m_session.start(IUpdateSession::eStart::eSwitch);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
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
    for (const tUpdateSessionEvent& event : m_session.takeEvents())
      if (const int code = onEvent(event); code >= 0) {
        m_session.join();
        return code;
      }
    if (m_pendingProgress && !m_restartWaitShown && !m_sentShown)
      m_progress.update(*m_pendingProgress);
    m_pendingProgress.reset();
  }
}

int FlashSession::onEvent(const tUpdateSessionEvent& event)
{
  using Event = tUpdateSessionEvent;
  switch (event.kind) {
  case Event::eSwitching: say("switching the controller to update mode"); break;
  case Event::eInUpdateMode:
    say(fmt::format("in update mode, transfer size {}", event.transferSize));
    say("sending the firmware (do not disconnect the controller)");
    m_transferStarted = std::chrono::steady_clock::now();
    break;
  case Event::eProgress:
    m_report.bytesSent = event.sent;
    m_pendingProgress = tProgress{event.sent, event.total, event.seconds};
    break;
  case Event::eFinishing:
    m_progress.finish();
    say(fmt::format("the firmware was sent; the controller checks it and restarts (waiting up to {} s)",
                    (event.bound.count() + 999) / 1000));
    m_restartWaitShown = true;
    break;
  case Event::eSent:
    // The session holds for 10 s before it reports: say what the wait is.
    m_progress.finish();
    m_report.bytesSent = event.sent;
    m_report.transferSeconds = event.seconds;
    say(fmt::format("the controller accepted the firmware ({:.1f} MB/s); letting it restart",
                    event.seconds > 0 ? double(event.sent) / 1e6 / event.seconds : 0.0));
    m_sentShown = true;
    break;
  case Event::eTransferEnded:
    m_progress.finish();
    m_transferCode = event.code;
    m_report.updaterCode = event.code;
    if (!m_report.transferSeconds)
      m_report.transferSeconds = secondsSince(m_transferStarted);
    if (event.failure.step != Bridge2::tDownloadFailure::eNone)
      m_report.failure = event.failure;
    if (event.code > 0)
      say(fmt::format("transfer finished after {:.1f} s", secondsSince(m_transferStarted)));
    break;
  case Event::eLooking:
    if (event.count == 1 && m_transferCode.value_or(0) > 0)
      say("Update successful, waiting for reboot...");
    break;
  case Event::eQuestion: {
    const Orbis::eMessageBoxAnswer answer = Orbis::showMessageBox(
        "Your device is taking a long time to reconnect, would you like to try for another 5 min?\u201C",
        Orbis::eButtonsYesNo, Orbis::eYes, Orbis::eIconNone, nullptr);
    m_session.answer(answer == Orbis::eYes && !m_interrupt.raised());
    break;
  }
  case Event::eBack:
    m_releaseBack = event.release;
    m_report.releaseAfter = event.release;
    if (m_transferCode.value_or(0) > 0)
      say("the controller is back with firmware " + event.release);
    break;
  case Event::eEnded: return onEnded(event);
  }
  return -1;
}

int FlashSession::onEnded(const tUpdateSessionEvent& event)
{
  using Event = tUpdateSessionEvent;
  m_progress.finish();
  const int32_t code = m_transferCode.value_or(event.code);
  const std::string updater = revisionText(VTRUpdaterUpgradeLogic::updaterFirmwareRevision);
  switch (event.outcome) {
  case Event::eUpdated:
    // A unit may finish its update although the transfer was reported as failed (an answer lost
    // while it checked the image): the release it runs now is the truth.
    if (code < 0) {
      m_report.failure.reset();
      say(fmt::format("the transfer reported an error, but the controller is back with firmware {}: update "
                      "successful",
                      m_releaseBack));
    } else {
      say("update successful");
    }
    return end(eExitUpdated, "updated");
  case Event::eOtherRelease:
    if (event.otherProduct) {
      say(fmt::format("the controller came back as another product ({}, product id {}), not the one that was "
                      "updated",
                      CliSupport::printableText(event.unit.product), CliSupport::hex4(event.unit.productId)));
      say(fmt::format("the update failed, error {}", code));
      return end(eExitNotBack, "other-product");
    }
    say(fmt::format("it runs firmware {}, not the {} that was sent: the controller did not take the new firmware; "
                    "run vtr-flash again",
                    m_releaseBack, updater));
    say(fmt::format("the update failed, error {}", code));
    return end(eExitNotBack, "other-release");
  case Event::eNotBack: say(fmt::format("the update failed, error {}", code)); return end(eExitNotBack, "not-back");
  case Event::eInUse:
    say(fmt::format("the controller with serial number {} is being updated by another program (vtr-updater or "
                    "vtr-flash); nothing was done: run vtr-flash again once that update has ended",
                    CliSupport::printableText(m_report.unit ? m_report.unit->serial : std::string())));
    return end(eExitNoController, "in-use");
  case Event::eNoUpdateMode:
    if (event.zeroTransferSize) {
      say("the controller is in update mode but reports a transfer size of 0, so it cannot take the "
          "firmware: power-cycle it and run vtr-flash again; if it says so again, its update mode is faulty");
    } else {
      say("the controller did not enter update mode: power-cycle it and run vtr-flash again");
    }
    return end(eExitNoUpdateMode, "no-update-mode");
  case Event::eTransferFailed: {
    const std::string detail = m_report.failure ? Bridge2::describeDownloadFailure(*m_report.failure) : "";
    say(fmt::format("the update failed, error {}{}{}", code, detail.empty() ? "" : ": ", detail));
    if (code == VTRUpdaterUpgradeLogic::eDownloadFailed)
      say(kFailureAdvice);
    return end(eExitUpdateFailed, "update-failed");
  }
  case Event::eStopped:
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
      return interrupted(m_transferCode ? "the firmware was sent; the controller restarts with it (check with "
                                          "vtr-flash --list)"
                                        : "the firmware had been sent completely; the controller restarts with it "
                                          "(check with vtr-flash --list)");
    }
  }
  return end(eExitUpdateFailed, "update-failed");
}

} // namespace Kelo::Flash
