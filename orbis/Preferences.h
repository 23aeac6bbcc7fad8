#pragma once
// The preference store: "key=value" lines in $XDG_CONFIG_HOME/kelo/<application name>.conf
// (~/.config when XDG_CONFIG_HOME is unset). Read only; a missing file or key gives the default.

#include <filesystem>
#include <string>
#include <string_view>

namespace Kelo::Orbis {

std::filesystem::path preferencesFile();
std::string readPreference(std::string_view key, std::string_view defaultValue);

} // namespace Kelo::Orbis
