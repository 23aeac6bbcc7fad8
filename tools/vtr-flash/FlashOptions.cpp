/*
 * Turns vtr-flash's argument list into a tFlashOptions and builds the --help text.
 * parseFlashOptions reads the arguments once, left to right. It sets a flag for each plain option
 * and offers every other argument to optionValue, first as --serial and then as --path. It stops
 * at the first argument it cannot use and leaves a message in `error`; options already set stay
 * set. optionValue can consume the argument after its option, so it moves the loop's index itself.
 */
#include "tools/vtr-flash/FlashOptions.h"

#include "app/RevisionText.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "driver/PortPath.h"

#include <optional>

namespace Kelo::Flash {

namespace {
// The value of `--name VALUE` or `--name=VALUE` at `at` (moving `at` past it); nothing when the
// argument is another option. An empty value comes with `error` set.
std::optional<std::string> optionValue(const std::vector<std::string>& arguments, size_t& at, const std::string& name,
                                       std::string& error)
{
  // Two spellings are accepted. With "--serial A1", the value is the next argument, and `at` moves
  // onto it. With "--serial=A1", the value is the text after "=". The next argument is taken
  // whatever it is: in "--serial --force", the serial is "--force".
  const std::string& argument = arguments[at];
  std::string value;
  // A bare option as the last argument leaves `value` empty, which is reported as an error below.
  if (argument == name) {
    if (at + 1 < arguments.size())
      value = arguments[++at];
  } else if (argument.starts_with(name + "=")) {
    value = argument.substr(name.size() + 1);
  } else {
    return std::nullopt;
  }
  // Only --serial and --path are passed in this file, so every name other than --serial gets the
  // port-path message.
  if (value.empty())
    error = name + (name == "--serial" ? " needs a serial number" : " needs a port path");
  // An empty value still comes back as an engaged optional. This lets the caller tell "this
  // option, but no value" (error already set) from "not this option" (nullopt, error untouched).
  return value;
}
} // namespace

bool parseFlashOptions(const std::vector<std::string>& arguments, tFlashOptions& options, std::string& error)
{
  // optionValue may advance `at` past a consumed value, so the loop's ++at lands after it. For
  // example, ["--serial", "A1", "--all"] matches at 0, `at` becomes 1, and the next round reads
  // "--all" at 2.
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
    } else if (argument == "--all") {
      options.all = true;
    } else if (const auto value = optionValue(arguments, at, "--serial", error)) {
      // An empty value means optionValue has already written the message.
      if (value->empty())
        return false;
      options.serials.push_back(*value);
    } else if (const auto path = optionValue(arguments, at, "--path", error)) {
      if (path->empty())
        return false;
      // The port path is checked here, while a serial number is taken as given. For example,
      // "1-2.3" passes.
      if (!Driver::isPortPath(*path)) {
        error = "--path needs a USB port path such as 1-2.3, not " + *path;
        return false;
      }
      options.portPaths.push_back(*path);
    } else {
      error = "unknown option " + argument;
      return false;
    }
  }
  return true;
}

std::string usageText()
{
  // The release named in the text comes from the updater's carried firmware revision, so --help
  // always names the payload's release.
  return "usage: vtr-flash [--serial SERIAL]... [--path PORT]... [--all] [--force] [--yes] [--json]\n"
         "       vtr-flash --list [--json]\n"
         "Updates connected Vantor controllers to firmware " +
         revisionText(VTRUpdaterUpgradeLogic::updaterFirmwareRevision) +
         ".\n"
         "  --serial SERIAL  a unit to update, by serial number (may be given more than once)\n"
         "  --path PORT      a unit to update, by USB port path as in /sys/bus/usb/devices,\n"
         "                   such as 1-2.3 (may be given more than once)\n"
         "                   (without --serial and --path: the unit found last)\n"
         "  --all            every connected unit (those --serial and --path name, when given),\n"
         "                   in parallel\n"
         "  --list           list the connected units, with the reason for any that cannot be used\n"
         "  --force          update even when a unit already has this release\n"
         "  --yes            answer Yes when asked whether to wait longer for a reboot\n"
         "  --json           write JSON lines to standard output: one per step, progress, then the\n"
         "                   report (steps also go to standard error as text)\n"
         "  --help           show this text\n"
         "  --version        show the program's version\n"
         "Exit codes: 0 updated or up to date (every unit, when several), 1 the unit came back\n"
         "with another release or did not come back, 2 no controller, 3 no update mode, 4 the\n"
         "update failed, 5 several units and some failed, 6 several units and all failed,\n"
         "64 bad command line, 74 standard output not written, 130 interrupted by Ctrl-C,\n"
         "143 by SIGTERM, 129 by SIGHUP (each stops at a safe point; run vtr-flash again to\n"
         "finish the update).\n";
}

} // namespace Kelo::Flash
