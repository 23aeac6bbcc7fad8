/*
 * Runs the units a command line asks for, one FlashSession per target, each on its own thread, and
 * folds their exit codes into one. run fills m_targets, m_reports and m_outcome. outcome() and
 * summary() read those members, so they only mean something after run has returned. The stopping
 * signals are blocked while the threads are created, so every thread inherits the block; the main
 * thread's mask is then restored.
 */
#include "tools/vtr-flash/FlashRun.h"

#include "tools/cli-support/DeviceAccessProblem.h"
#include "tools/vtr-flash/ExitCodes.h"
#include "tools/vtr-flash/InterruptSignal.h"

#include <fmt/format.h>

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace Kelo::Flash {

std::vector<tFlashTarget> chooseTargets(const tFlashOptions& options, const std::vector<tUnit>& units)
{
  std::vector<tFlashTarget> targets;
  if (options.all) {
    // With --all, --serial and --path narrow the listing instead of adding targets.
    const bool filtered = !options.serials.empty() || !options.portPaths.empty();
    const auto named = [](const std::vector<std::string>& names, const std::string& name) {
      // An empty serial or port on a unit never counts as named.
      return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
    };
    // For example, --all --serial A with units A and B connected gives a single target, A.
    for (const tUnit& unit : units)
      if (!filtered || named(options.serials, unit.serial) || named(options.portPaths, unit.portPath))
        targets.push_back({unit.serial, unit.portPath});
    // With --all, this can be empty: either no unit is connected or none matched, and run then
    // reports no controller.
    return targets;
  }
  for (const std::string& serial : options.serials)
    targets.push_back({serial, {}});
  for (const std::string& portPath : options.portPaths)
    targets.push_back({{}, portPath});
  // With no serial and no path, there is one target with neither set, so the session's search has
  // no preference. The same unit named by both --serial and --path still gives two targets.
  if (targets.empty())
    targets.push_back({});
  return targets;
}

FlashRun::FlashRun(const tFlashOptions& options, const InterruptSignal& interrupt, IFlashOutput& output)
    : m_options(options), m_interrupt(interrupt), m_output(output)
{
}

int FlashRun::run()
{
  // Units are listed only for --all; otherwise chooseTargets ignores the list and never returns an
  // empty set.
  m_targets = chooseTargets(m_options, m_options.all ? listFamilyUnits() : std::vector<tUnit>{});
  const auto& targets = m_targets;
  if (targets.empty()) {
    m_output.step({}, {.event = "not-found", .message = "no controller found"});
    if (const std::string problem = CliSupport::deviceAccessProblem(); !problem.empty())
      m_output.step({}, {.event = "problem", .message = problem});
    m_outcome = "no-controller";
    return eExitNoController;
  }

  // Both vectors are sized before any thread starts, so each thread writes only slot i and nothing
  // is resized under them. A code stays eExitUpdateFailed unless its session returns.
  m_reports.resize(targets.size());
  std::vector<int> codes(targets.size(), eExitUpdateFailed);
  {
    // The sessions' threads (and their workers) leave the stopping signals to this one.
    const sigset_t stopping = InterruptSignal::handledSignals();
    sigset_t previous;
    // A thread inherits the creator's signal mask when it is created, so the block must come
    // before the threads are made.
    pthread_sigmask(SIG_BLOCK, &stopping, &previous);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < targets.size(); ++i)
      threads.emplace_back([this, &targets, &codes, i] {
        FlashSession session(m_options, targets[i], i, m_interrupt, m_output);
        codes[i] = session.run();
        m_reports[i] = session.report();
      });
    // The mask is restored only after every thread exists, so the stopping signals are delivered
    // to this thread.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    for (auto& thread : threads)
      thread.join();
  }
  // A single target keeps its own exit code and outcome, for example 3 and "no-update-mode",
  // instead of being folded into 0, 5 or 6.
  if (targets.size() == 1) {
    m_outcome = m_reports.front().outcome;
    return codes.front();
  }
  return combine();
}

int FlashRun::combine()
{
  size_t succeeded = 0;
  for (const tFlashReport& report : m_reports) {
    // One interrupted session makes the whole run interrupted, whatever the others did. The code
    // follows the signal, for example 130 for SIGINT.
    if (report.outcome == "interrupted") {
      m_outcome = "interrupted";
      return exitCodeForSignal(m_interrupt.signalNumber());
    }
    succeeded += succeededOutcome(report.outcome) ? 1 : 0;
  }
  // For example, three reports with two successes give "some-failed" and 5; with none,
  // "all-failed" and 6.
  if (succeeded == m_reports.size()) {
    m_outcome = "all-succeeded";
    return eExitUpdated;
  }
  m_outcome = succeeded == 0 ? "all-failed" : "some-failed";
  return succeeded == 0 ? eExitAllFailed : eExitSomeFailed;
}

std::vector<std::string> FlashRun::summary() const
{
  // With one unit, or none, there is no summary.
  if (m_reports.size() < 2)
    return {};
  std::vector<std::string> lines;
  size_t succeeded = 0;
  for (const tFlashReport& report : m_reports)
    succeeded += succeededOutcome(report.outcome) ? 1 : 0;
  lines.push_back(fmt::format("summary: {} of {} units updated or up to date", succeeded, m_reports.size()));
  for (size_t i = 0; i < m_reports.size(); ++i) {
    const tFlashReport& report = m_reports[i];
    if (succeededOutcome(report.outcome))
      continue;
    // A session that ended before finding its unit has no unit, so the label falls back to the
    // target with the same index; m_targets and m_reports are in the same order.
    const std::string label = report.unit ? unitLabel(report.unit->serial, report.unit->portPath)
                                          : unitLabel(m_targets[i].serial, m_targets[i].portPath);
    lines.push_back(
        fmt::format("  {}: {} (exit status {} for this unit alone)", label, report.outcome, report.exitCode));
  }
  return lines;
}

} // namespace Kelo::Flash
