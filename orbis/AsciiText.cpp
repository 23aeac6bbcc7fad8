/*
 * Lowercases only A-Z, in a copy of a string or while comparing two strings.
 */
#include "orbis/AsciiText.h"

#include <algorithm>

namespace Kelo::Orbis {

std::string asciiLower(std::string_view text)
{
  std::string lower(text);
  for (char& c : lower)
    c = asciiLower(c);
  return lower;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
  // Strings of different sizes answer false at once, since lowering never changes a length.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace Kelo::Orbis
