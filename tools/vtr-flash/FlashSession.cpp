#include "tools/vtr-flash/FlashSession.h"

#include "app/Payload.h"
#include "app/RevisionText.h"
#include "driver/Dfu.h"
#include "orbis/Clock.h"
#include "orbis/MessageBox.h"
#include "tools/cli-support/DeviceAccessProblem.h"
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
constexpr int kRebootSteps = 300;
constexpr int kProgressPeriodMs = 200;
constexpr const char* kRecoveryAdvice =
    "the controller has no complete firmware now and waits in update mode; run vtr-flash again "
    "to finish the update (it can be unplugged in the meantime)";
constexpr const char* kFailureAdvice =
    "run vtr-flash again (it brings the controller back from an interrupted update); power-cycle "
    "the controller only if that fails too";

// Starts the worker with the stopping signals blocked, so the worker inherits a mask without
// them and a signal always reaches the thread that waits for it.
bool startWorker(VTRUpdaterUpgradeLogic& logic, VTRUpdaterUpgradeLogic::ResultCell& result)
{
  const sigset_t interrupt = InterruptSignal::handledSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
  const bool started = logic.startUpdate(result);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}
} // namespace

FlashSession::FlashSession(const tFlashOptions& options, const InterruptSignal& interrupt, FILE* stream)
    : m_options(options), m_interrupt(interrupt), m_stream(stream)
{
  m_report.payloadRelease = revisionText(VTRUpdaterUpgradeLogic::updaterFirmwareRevision);
  if (const auto payload = locatePayload())
    m_report.payloadBytes = payload->size;
  m_logic.setPreferredSerialNumber(options.serial);
  m_logic.setProgressHandler([this](uint64_t sent, uint64_t total) {
    m_sentAtNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_transferStarted)
            .count();
    m_sent = sent;
    if (sent == total)
      m_transferComplete = true;
  });
  m_logic.setRestartWaitHandler([this](std::chrono::milliseconds bound) { m_restartWaitMs = bound.count(); });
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
  m_report.bytesSent = m_sent;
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
  if (const int code = enterUpdateMode(); code >= 0)
    return code;
  if (const int code = sendFirmware(); code >= 0)
    return code;
  return awaitReboot();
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

  Bridge2::USBDeviceInfo info;
  std::string installed, updater;
  bool updateAvailable = false;
  m_logic.getDeviceInfo(info, installed, updater, updateAvailable);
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

int FlashSession::enterUpdateMode()
{
  say("switching the controller to update mode");
  const bool entered = m_logic.rebootIntoUpdateMode();
  if (m_interrupt.raised()) {
    if (m_logic.device().isOpen() && m_logic.device().protocol() == Driver::Dfu::kProtocolDfuMode) {
      m_logic.device().leaveDFUMode();
      m_logic.device().close();
    }
    return interrupted("nothing was written; the controller was sent back to its firmware");
  }
  const bool inUpdateMode = m_logic.device().isOpen() && m_logic.device().protocol() == Driver::Dfu::kProtocolDfuMode;
  if (inUpdateMode && m_logic.device().transferSize() == 0) {
    say("the controller is in update mode but reports a transfer size of 0, so it cannot take the "
        "firmware: power-cycle it and run vtr-flash again; if it says so again, its update mode is faulty");
    return end(eExitNoUpdateMode, "no-update-mode");
  }
  if (!entered) {
    say("the controller did not enter update mode: power-cycle it and run vtr-flash again");
    return end(eExitNoUpdateMode, "no-update-mode");
  }
  say(fmt::format("in update mode, transfer size {}", m_logic.device().transferSize()));
  return -1;
}

int FlashSession::sendFirmware()
{
  say("sending the firmware (do not disconnect the controller)");
  VTRUpdaterUpgradeLogic::ResultCell result{VTRUpdaterUpgradeLogic::eRunning};
  m_transferStarted = std::chrono::steady_clock::now();
  if (!startWorker(m_logic, result)) {
    say(fmt::format("the update failed, error {}", result.load()));
    m_report.updaterCode = result.load();
    return end(eExitUpdateFailed, "update-failed");
  }

  ProgressDisplay progress(m_stream, ::isatty(::fileno(m_stream)) == 1);
  bool stopping = false;
  bool shownComplete = false;
  bool shownRestartWait = false;
  while (result.load() == VTRUpdaterUpgradeLogic::eRunning) {
    if (m_interrupt.waitFor(kProgressPeriodMs)) {
      m_logic.requestStop();
      stopping = true;
      break;
    }
    const tProgress now{m_sent, m_report.payloadBytes, m_sentAtNs / 1e9};
    if (!shownRestartWait && m_restartWaitMs >= 0) {
      progress.finish();
      say(fmt::format("the firmware was sent; the controller checks it and restarts (waiting up to {} s)",
                      (m_restartWaitMs + 999) / 1000));
      shownRestartWait = true;
    }
    if (!shownComplete && !shownRestartWait)
      progress.update(now);
    if (m_transferComplete && !shownComplete) {
      // The worker holds for 10 s before it reports: say what the wait is.
      progress.finish();
      m_report.transferSeconds = now.seconds;
      say(fmt::format("the controller accepted the firmware ({:.1f} MB/s); letting it restart",
                      now.seconds > 0 ? now.sent / 1e6 / now.seconds : 0.0));
      shownComplete = true;
    }
  }
  // A stopped worker writes no result; isUpdateRunning joins it once it has ended.
  while (stopping && m_logic.isUpdateRunning()) {
  }
  progress.finish();
  if (!m_report.transferSeconds)
    m_report.transferSeconds = secondsSince(m_transferStarted);
  if (result.load() != VTRUpdaterUpgradeLogic::eRunning)
    m_report.updaterCode = result.load();

  if (stopping && result.load() == VTRUpdaterUpgradeLogic::eRunning) {
    if (m_transferComplete)
      return interrupted("the firmware had been sent completely; the controller restarts with it "
                         "(check with vtr-flash --list)");
    return interrupted(fmt::format("the transfer was stopped after {:.1f} of {:.1f} MB; {}", m_sent / 1e6,
                                   m_report.payloadBytes / 1e6, kRecoveryAdvice));
  }
  if (result.load() == VTRUpdaterUpgradeLogic::eDownloadFailed && cameBackUpdated())
    return end(eExitUpdated, "updated");
  if (result.load() < 0) {
    const auto& failure = m_logic.lastDownloadFailure();
    if (failure.step != Bridge2::tDownloadFailure::eNone)
      m_report.failure = failure;
    const std::string detail = Bridge2::describeDownloadFailure(failure);
    say(fmt::format("the update failed, error {}{}{}", result.load(), detail.empty() ? "" : ": ", detail));
    if (result.load() == VTRUpdaterUpgradeLogic::eDownloadFailed)
      say(kFailureAdvice);
    return end(eExitUpdateFailed, "update-failed");
  }
  say(fmt::format("transfer finished after {:.1f} s", secondsSince(m_transferStarted)));
  if (stopping)
    return interrupted("the firmware had been sent completely; the controller restarts with it "
                       "(check with vtr-flash --list)");
  return -1;
}

bool FlashSession::cameBackUpdated()
{
  // A unit may finish its update although the transfer was reported as failed (an answer lost
  // while it checked the image): the release it runs now is the truth.
  if (!m_logic.scanForDevice() || m_logic.device().protocol() == Driver::Dfu::kProtocolDfuMode)
    return false;
  Bridge2::USBDeviceInfo info;
  std::string installed, updater;
  bool updateAvailable = false;
  m_logic.getDeviceInfo(info, installed, updater, updateAvailable);
  if (installed != updater)
    return false;
  m_report.releaseAfter = installed;
  say(fmt::format("the transfer reported an error, but the controller is back with firmware {}: update successful",
                  installed));
  return true;
}

int FlashSession::awaitReboot()
{
  for (int waited = 0;; ++waited) {
    if (m_interrupt.raised())
      return interrupted("the firmware was sent; the controller restarts with it (check with vtr-flash --list)");
    if (m_logic.scanForDevice()) {
      Bridge2::USBDeviceInfo info;
      std::string installed, updater;
      bool updateAvailable = false;
      m_logic.getDeviceInfo(info, installed, updater, updateAvailable);
      m_report.releaseAfter = installed;
      say("the controller is back with firmware " + installed);
      if (installed == updater) {
        say("update successful");
        return end(eExitUpdated, "updated");
      }
      say(fmt::format("the update failed, error {}", m_report.updaterCode.value_or(0)));
      return end(eExitNotBack, "other-release");
    }
    if (waited == 0)
      say("Update successful, waiting for reboot...");
    if (waited >= kRebootSteps) {
      const Orbis::eMessageBoxAnswer answer = Orbis::showMessageBox(
          "Your device is taking a long time to reconnect, would you like to try for another 5 min?\u201C",
          Orbis::eButtonsYesNo, Orbis::eYes, Orbis::eIconNone, nullptr);
      if (m_interrupt.raised())
        continue;
      if (answer != Orbis::eYes) {
        say(fmt::format("the update failed, error {}", m_report.updaterCode.value_or(0)));
        return end(eExitNotBack, "not-back");
      }
      waited = 0;
    }
    Orbis::Clock::sleepFor(1s);
  }
}

} // namespace Kelo::Flash
