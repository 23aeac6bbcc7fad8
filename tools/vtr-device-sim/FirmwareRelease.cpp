/*
 * Converts between the release text "major.minor.patch" and the packed 16-bit device release, with
 * the major in the high byte and the minor and patch in one nibble each.
 */
#include "tools/vtr-device-sim/FirmwareRelease.h"

#include <cstdio>

namespace Kelo::DeviceSim {

std::optional<uint16_t> parseRelease(std::string_view text)
{
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back()))
    text.remove_suffix(1);
  unsigned parts[3] = {0, 0, 0};
  size_t part = 0;
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + static_cast<unsigned>(c - '0');
      if (parts[part] > 255)
        return std::nullopt;
      digit = true;
    } else if (c == '.' && digit && part < 2) {
      ++part;
      digit = false;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || !digit || parts[1] > 15 || parts[2] > 15)
    return std::nullopt;
  // Example: "1.8.7" gives the parts 1, 8 and 7, and 1<<8 | 8<<4 | 7 = 0x0187.
  return static_cast<uint16_t>(parts[0] << 8 | parts[1] << 4 | parts[2]);
}

std::string releaseText(uint16_t release)
{
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d", release >> 8, (release >> 4) & 0xF, release & 0xF);
  return text;
}

} // namespace Kelo::DeviceSim
