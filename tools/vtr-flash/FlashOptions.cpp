#include "tools/vtr-flash/FlashOptions.h"

#include "app/RevisionText.h"
#include "app/VTRUpdaterUpgradeLogic.h"

namespace Kelo::Flash {

bool parseFlashOptions(const std::vector<std::string>& arguments, tFlashOptions& options, std::string& error)
{
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (argument == "--force") {
      options.force = true;
    } else if (argument == "--list") {
      options.list = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--yes" || argument == "-y") {
      options.yes = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--serial" || argument.starts_with("--serial=")) {
      if (argument == "--serial") {
        if (at + 1 == arguments.size()) {
          error = "--serial needs a serial number";
          return false;
        }
        options.serial = arguments[++at];
      } else {
        options.serial = argument.substr(9);
      }
      if (options.serial.empty()) {
        error = "--serial needs a serial number";
        return false;
      }
    } else {
      error = "unknown option " + argument;
      return false;
    }
  }
  return true;
}

std::string usageText()
{
  return "usage: vtr-flash [--serial SERIAL] [--force] [--yes] [--json]\n"
         "       vtr-flash --list [--json]\n"
         "Updates a connected Vantor controller to firmware " +
         revisionText(VTRUpdaterUpgradeLogic::updaterFirmwareRevision) +
         ".\n"
         "  --serial SERIAL  the unit to update when several are connected\n"
         "                   (default: the one found last)\n"
         "  --list           list the connected units and exit\n"
         "  --force          update even when the unit already has this release\n"
         "  --yes            answer Yes when asked whether to wait longer for the reboot\n"
         "  --json           write a JSON report to standard output (steps go to standard error)\n"
         "  --help           show this text\n"
         "  --version        show the program's version\n"
         "Exit codes: 0 updated or up to date, 1 the unit came back with another release or\n"
         "did not come back, 2 no controller, 3 no update mode, 4 the update failed,\n"
         "64 bad command line, 74 standard output not written, 130 interrupted by Ctrl-C,\n"
         "143 by SIGTERM, 129 by SIGHUP (each stops at a safe point; run vtr-flash again to\n"
         "finish the update).\n";
}

} // namespace Kelo::Flash
