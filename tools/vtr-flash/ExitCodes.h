#pragma once
// vtr-flash's exit codes, as the README and the manual page list them. Scripts rely on them: a
// value never changes its meaning.

#include <csignal>

namespace Kelo::Flash {

enum eExitCode : int {
  eExitUpdated = 0, // updated, or already up to date; several units: all were
                    // (also: --list found units, --help, --version)
  // With one unit, codes 1 to 4 say why it failed; several units end with 0, 5 or 6.
  eExitNotBack = 1,       // the unit came back with another release, or did not come back
  eExitNoController = 2,  // no controller (or none that --serial, --path or --all matched)
  eExitNoUpdateMode = 3,  // the unit did not enter update mode
  eExitUpdateFailed = 4,  // the update failed; the updater's code says why
  eExitSomeFailed = 5,    // several units: some succeeded, some did not
  eExitAllFailed = 6,     // several units: none succeeded
  eExitUsage = 64,        // the command line was not understood
  eExitOutputFailed = 74, // standard output could not be written; the report is lost
  eExitHungUp = 129,      // stopped by SIGHUP (the terminal went away), at a safe point
  eExitInterrupted = 130, // stopped by Ctrl-C (SIGINT), at a safe point
  eExitTerminated = 143,  // stopped by SIGTERM, at a safe point
};

// 128 + the signal's number, as a shell reports a process the signal ended, so scripts read the
// same status; here it comes after an orderly stop.
constexpr eExitCode exitCodeForSignal(int signal)
{
  return signal == SIGHUP ? eExitHungUp : signal == SIGTERM ? eExitTerminated : eExitInterrupted;
}

} // namespace Kelo::Flash
