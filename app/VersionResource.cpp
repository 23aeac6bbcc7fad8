/*
 * Looks a key's value up in the executable's version resource: readVersionString fetches the
 * resource's bytes, and versionStringOf scans them line by line for the first "Key=Value" line.
 */
#include "app/VersionResource.h"

namespace Kelo {

std::optional<std::string> versionStringOf(std::string_view text, std::string_view key)
{
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Without this, a resource written with CRLF line ends would keep a trailing carriage return
    // in the value.
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    // The size check keeps line[key.size()] in range, and the '=' check stops key "Ver" from
    // matching "Version=2"; the first matching line wins.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      const std::string_view value = line.substr(key.size() + 1);
      if (value.empty())
        return std::nullopt;
      return std::string(value);
    }
  }
  return std::nullopt;
}

std::optional<std::string> readVersionString(Orbis::ModuleHandle module, std::string_view key)
{
  const auto bytes = Orbis::findResource(module, "VERSION", 1);
  if (!bytes)
    return std::nullopt;
  return versionStringOf(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), key);
}

} // namespace Kelo
