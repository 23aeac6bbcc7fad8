#pragma once
// Case rules for the names the system compares without regard to case: resource names and
// types, device interface paths, URI schemes, skin file names. Only A-Z change, so the result
// never depends on the locale and UTF-8 sequences pass through untouched.

#include <string>
#include <string_view>

namespace Kelo::Orbis {

constexpr char asciiLower(char c)
{
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLower(std::string_view text);

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace Kelo::Orbis
