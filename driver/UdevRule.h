#pragma once
// The udev rule that lets the user at the computer open the maker's devices: where it is
// installed, and what to tell someone who may not open a unit, so the advice fits the machine
// (a rule already installed needs a reconnect or a local login, not another copy).

#include <filesystem>
#include <optional>
#include <string>

namespace Kelo::Driver {

inline constexpr const char* kUdevRuleName = "70-kelo-vantor.rules";
// Where the package installs it.
inline constexpr const char* kPackagedUdevRule = "/usr/lib/udev/rules.d/70-kelo-vantor.rules";

// The rule's file under `root`: /etc/udev/rules.d first (a local copy overrides the package's),
// then /usr/lib/udev/rules.d and /lib/udev/rules.d. Nothing when none is there.
std::optional<std::filesystem::path> installedUdevRule(const std::filesystem::path& root = "/");

// What is left to do for a unit this user may not open, as one sentence without a final stop.
std::string udevRuleAdvice(const std::optional<std::filesystem::path>& installed);

} // namespace Kelo::Driver
