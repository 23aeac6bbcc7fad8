/*
 * Accepts a nonempty all-digit bus number, a dash, then one to seven port numbers of one to three
 * digits each, joined by single dots.
 */
#include "driver/PortPath.h"

namespace Kelo::Driver {

bool isPortPath(std::string_view text)
{
  const size_t dash = text.find('-');
  if (dash == 0 || dash == std::string_view::npos)
    return false;
  for (const char c : text.substr(0, dash))
    if (c < '0' || c > '9')
      return false;
  // Port numbers, each 1-3 digits, separated by single dots.
  int levels = 0;
  size_t digits = 0;
  for (const char c : text.substr(dash + 1)) {
    if (c >= '0' && c <= '9') {
      if (++digits > 3)
        return false;
    } else if (c == '.' && digits > 0) {
      digits = 0;
      ++levels;
    } else {
      return false;
    }
  }
  // A trailing dot leaves digits at 0 and fails. Six dots (seven ports) pass; a seventh dot fails.
  return digits > 0 && levels < 7;
}

} // namespace Kelo::Driver
