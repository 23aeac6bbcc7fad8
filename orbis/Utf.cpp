/*
 * Converts between code points, UTF-8 and UTF-16. appendUtf8 is the one encoder and decodeUtf8 the
 * one decoder, and the bulk converters are built on them. As a result, utf8ToUtf16 inherits the
 * decoder's U+FFFD for bad bytes, and utf16ToUtf8 relies on appendUtf8 refusing whatever is not a
 * scalar value. The two local tests tell high surrogates from low ones when pairs are joined or
 * split.
 */
#include "orbis/Utf.h"

namespace Kelo::Orbis {

namespace {

constexpr bool isHighSurrogate(uint32_t unit)
{
  return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool isLowSurrogate(uint32_t unit)
{
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

bool appendUtf8(std::string& text, uint32_t codePoint)
{
  if (!isScalarValue(codePoint))
    return false;
  if (codePoint < 0x80) {
    text += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    // Two bytes carry 11 bits: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
    text += static_cast<char>(0xC0 | codePoint >> 6);
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    text += static_cast<char>(0xE0 | codePoint >> 12);
    text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    // Only U+10000..U+10FFFF reach here, because the scalar check caps the value; U+1F600 gives F0
    // 9F 98 80.
    text += static_cast<char>(0xF0 | codePoint >> 18);
    text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return true;
}

std::string utf8(uint32_t codePoint)
{
  std::string text;
  appendUtf8(text, codePoint);
  return text;
}

uint32_t decodeUtf8(std::string_view text, size_t& position)
{
  // `position` must be below text.size(), because the string_view index is not checked.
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
  // A sequence cut off by the end of the text yields one U+FFFD and one byte of progress, so the
  // bytes after the lead are decoded on their own.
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
    value = value << 6 | (next & 0x3F);
  }
  // The minimum rejects overlong forms: C0 80 builds 0, which is below 0x80, so it gives U+FFFD.
  // The scalar check rejects encoded surrogates such as ED A0 80 and values above U+10FFFF.
  if (value < minimum || !isScalarValue(value)) {
    ++position;
    return kReplacementCharacter;
  }
  position += length;
  return value;
}

std::string utf16ToUtf8(std::span<const uint16_t> units)
{
  std::string text;
  text.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    const uint32_t unit = units[i];
    if (isHighSurrogate(unit)) {
      if (i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
        // Each unit of a pair carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // U+1F600.
        appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
        ++i;
      }
      // A high surrogate with no low one after it is dropped, and the next unit is read normally.
      continue;
    }
    if (isLowSurrogate(unit))
      continue;
    appendUtf8(text, unit);
  }
  return text;
}

std::vector<uint16_t> utf8ToUtf16(std::string_view text)
{
  std::vector<uint16_t> units;
  units.reserve(text.size());
  for (size_t position = 0; position < text.size();) {
    const uint32_t codePoint = decodeUtf8(text, position);
    // decodeUtf8 never returns a surrogate, so every value below 0x10000 is one code unit as it
    // is.
    if (codePoint < 0x10000) {
      units.push_back(static_cast<uint16_t>(codePoint));
    } else {
      // For U+1F600, 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
      units.push_back(static_cast<uint16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
    }
  }
  return units;
}

} // namespace Kelo::Orbis
