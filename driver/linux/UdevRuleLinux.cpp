/*
 * Finds an installed udev rule under a given root and turns that finding into advice: how to get
 * access when the rule is present, how to install it when absent.
 */
#include "driver/UdevRule.h"

namespace Kelo::Driver {

std::optional<std::filesystem::path> installedUdevRule(const std::filesystem::path& root)
{
  // Tried in order, so a copy in etc/udev/rules.d is reported before the lib ones; each folder is
  // relative and joined to root.
  for (const char* folder : {"etc/udev/rules.d", "usr/lib/udev/rules.d", "lib/udev/rules.d"}) {
    const std::filesystem::path rule = root / folder / kUdevRuleName;
    // The error_code overload makes an unreadable folder count as absent instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(rule, error))
      return rule;
  }
  return std::nullopt;
}

std::string udevRuleAdvice(const std::optional<std::filesystem::path>& installed)
{
  if (installed)
    return "the udev rule is installed (" + installed->string() +
           "): unplug the controller and plug it in again, and run the updater in the session at this "
           "computer's own screen and keyboard (the rule gives access to the user there)";
  return std::string("install the udev rule ") + kPackagedUdevRule +
         " (the package installs it; from the source tree: sudo install -m 644 resources/udev/" + kUdevRuleName +
         " /etc/udev/rules.d/), then unplug the controller and plug it in again";
}

} // namespace Kelo::Driver
