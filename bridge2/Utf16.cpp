/*
 * Converts UTF-16 code units to UTF-8. Each lone unit or surrogate pair becomes one code point,
 * which appendUtf8 writes as one to four bytes; unpaired surrogates are dropped.
 */
#include "bridge2/Utf16.h"

namespace Kelo::Bridge2 {

namespace {

void appendUtf8(std::string& text, uint32_t code)
{
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | code >> 18);
    text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool isHighSurrogate(uint16_t unit)
{
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(uint16_t unit)
{
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string utf16ToUtf8(std::span<const uint16_t> units)
{
  std::string text;
  // One byte per unit is the exact size for all-ASCII text; longer encodings simply grow the
  // string.
  text.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const uint16_t unit = units[i];
    if (isHighSurrogate(unit)) {
      if (i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
        // A pair becomes one code point. For example, D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600, which is written as four bytes.
        appendUtf8(text, 0x10000 + ((unit - 0xD800u) << 10) + (units[i + 1] - 0xDC00u));
        ++i;
      }
      // A high surrogate with no low one after it is dropped, and the unit after it is still read
      // on its own.
      continue;
    }
    if (isLowSurrogate(unit))
      continue;
    appendUtf8(text, unit);
  }
  return text;
}

} // namespace Kelo::Bridge2
