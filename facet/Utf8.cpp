/*
 * Reads one code point from a UTF-8 string starting at `position` and moves `position` past what
 * it consumed. A malformed sequence gives kReplacementCharacter and advances a single byte, so the
 * caller can try again at the next byte. `position` must be below text.size(), because the lead
 * byte is read unchecked.
 */
#include "facet/Utf8.h"

namespace Kelo::Facet::DETAIL {

uint32_t decodeUtf8(std::string_view text, size_t& position)
{
  const auto lead = static_cast<uint8_t>(text[position]);
  if (lead < 0x80) {
    ++position;
    return lead;
  }
  size_t length;
  uint32_t value;
  uint32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++position;
    return kReplacementCharacter;
  }
  // A sequence cut short by the end of the text counts as malformed.
  if (text.size() - position < length) {
    ++position;
    return kReplacementCharacter;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[position + i]);
    if ((next & 0xC0) != 0x80) {
      ++position;
      return kReplacementCharacter;
    }
    // For C3 A9 the lead gives 0x03 and the next byte gives 0x29, so the value is 0x03 << 6 | 0x29
    // = 0xE9.
    value = value << 6 | (next & 0x3F);
  }
  // This rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum of 0x80), values
  // above the Unicode range, and UTF-16 surrogates.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++position;
    return kReplacementCharacter;
  }
  position += length;
  return value;
}

} // namespace Kelo::Facet::DETAIL
