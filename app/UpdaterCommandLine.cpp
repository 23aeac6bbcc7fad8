/*
 * Reads at most one option: with no option it returns nothing and the window opens; --help, -h and
 * --version print to `out` and return 0; two or more options, or an unknown one, print a hint to
 * `err` and return the usage status.
 */
#include "app/UpdaterCommandLine.h"

#include "app/RevisionText.h"
#include "app/VTRUpdaterUpgradeLogic.h"

#include <string_view>

namespace Kelo {

namespace {

constexpr const char* kUsage =
    "Usage: vtr-updater [--help | --version]\n"
    "Opens the VTR Updater's window: it finds a Vantor keyboard controller on USB, shows its\n"
    "firmware beside the one this program carries and updates it on UPDATE.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the program's version and the firmware it carries\n"
    "\n"
    "The window works from the keyboard (Tab, Return, Space, Escape) and with screen readers.\n"
    "vtr-flash(1) updates units from the command line. Exit status: 0 closed, 1 no window could\n"
    "be opened or the display went away, 64 the command line was not understood, 129, 130, 143\n"
    "ended by SIGHUP, SIGINT or SIGTERM.\n";

} // namespace

std::optional<int> answerCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err)
{
  // Only the program name (argc 1, or 0 with an empty argv) is the normal start.
  if (argc <= 1)
    return std::nullopt;
  const std::string_view argument = argv[1];
  // Even two known options, such as "--help --version", are refused here before either is
  // answered.
  if (argc > 2) {
    std::fputs("vtr-updater: takes at most one option; try vtr-updater --help\n", err);
    return kUpdaterUsageStatus;
  }
  if (argument == "--help" || argument == "-h") {
    std::fputs(kUsage, out);
    return 0;
  }
  if (argument == "--version") {
    std::fprintf(out, "vtr-updater %s (carries firmware %s)\n", KELO_PROJECT_VERSION,
                 revisionText(VTRUpdaterUpgradeLogic::updaterFirmwareRevision).c_str());
    return 0;
  }
  // The precision taken from the view's size keeps the printed text to exactly the argument.
  std::fprintf(err, "vtr-updater: '%.*s' is not an option of this program; try vtr-updater --help\n",
               int(argument.size()), argument.data());
  return kUpdaterUsageStatus;
}

} // namespace Kelo
