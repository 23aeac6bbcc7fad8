#pragma once
// One vtr-flash run over the units the command line names: one session per unit, all at once,
// each on a thread of its own with its own update session, then one exit code for the whole.
// With one unit the code is that unit's (ExitCodes.h); with several, 0 when every unit
// succeeded, 5 when some did and 6 when none did, or the signal's code when one stopped the run.

#include "tools/vtr-flash/FlashOutput.h"
#include "tools/vtr-flash/FlashReport.h"
#include "tools/vtr-flash/FlashSession.h"
#include "tools/vtr-flash/UnitListing.h"

#include <string>
#include <vector>

namespace Kelo::Flash {

class InterruptSignal;

// The sessions a command line asks for. --all: one per connected unit that a --serial or --path
// matches (every unit without them). Otherwise one per --serial and one per --path, or one for
// the unit reported last.
std::vector<tFlashTarget> chooseTargets(const tFlashOptions& options, const std::vector<tUnit>& units);

class FlashRun {
public:
  FlashRun(const tFlashOptions& options, const InterruptSignal& interrupt, IFlashOutput& output);

  // The exit code.
  int run();
  // Each unit's report, in the order of the targets.
  const std::vector<tFlashReport>& reports() const { return m_reports; }
  // The run's outcome for the JSON report: the unit's own with one unit, else "all-succeeded",
  // "some-failed", "all-failed", "no-controller" or "interrupted".
  const std::string& outcome() const { return m_outcome; }
  // With several units: a line saying how many succeeded, then one per unit that did not.
  std::vector<std::string> summary() const;

private:
  int combine();

  const tFlashOptions& m_options;
  const InterruptSignal& m_interrupt;
  IFlashOutput& m_output;
  std::vector<tFlashTarget> m_targets;
  std::vector<tFlashReport> m_reports;
  std::string m_outcome;
};

} // namespace Kelo::Flash
