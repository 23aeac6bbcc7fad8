/*
 * Locates the preferences file from XDG_CONFIG_HOME or HOME and the application name, and looks up
 * one key by a linear scan of its lines.
 */
#include "orbis/Preferences.h"

#include "orbis/Diagnostics.h"

#include <cstdlib>
#include <fstream>

namespace Kelo::Orbis {

std::filesystem::path preferencesFile()
{
  std::filesystem::path folder;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    folder = config;
  else if (const char* home = std::getenv("HOME"); home && *home)
    folder = std::filesystem::path(home) / ".config";
  else
    return {};
  // The application name is the program's own text; keep it to one path component.
  std::string name = applicationName().empty() ? "Kelomark" : applicationName();
  for (char& c : name)
    if (c == '/')
      c = '_';
  if (name == "." || name == "..")
    name = "Kelomark";
  return folder / "kelo" / (name + ".conf");
}

std::string readPreference(std::string_view key, std::string_view defaultValue)
{
  const auto path = preferencesFile();
  if (path.empty())
    return std::string(defaultValue);
  // A missing or unreadable file reads no lines and yields the default.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    // The first line whose text before its first '=' equals the key wins, and the value is the
    // rest of the line: for key "scale", "scale=2=x" gives "2=x".
    if (equals != std::string::npos && std::string_view(line).substr(0, equals) == key)
      return line.substr(equals + 1);
  }
  return std::string(defaultValue);
}

} // namespace Kelo::Orbis
