#pragma once
// vtr-flash's exit codes, as the README and the manual page list them. Scripts rely on them: a
// value never changes its meaning.

namespace Kelo::Flash {

enum eExitCode : int {
  eExitUpdated = 0,       // updated, or already up to date (also: --list found units, --help, --version)
  eExitNotBack = 1,       // the unit came back with another release, or did not come back
  eExitNoController = 2,  // no controller (or not the one --serial named)
  eExitNoUpdateMode = 3,  // the unit did not enter update mode
  eExitUpdateFailed = 4,  // the update failed; the updater's code says why
  eExitUsage = 64,        // the command line was not understood
  eExitInterrupted = 130, // stopped by Ctrl-C (SIGINT)
};

} // namespace Kelo::Flash
