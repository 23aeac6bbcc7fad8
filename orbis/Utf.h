#pragma once
// The one place text moves between UTF-8 (our strings), UTF-16 (USB string descriptors and other
// data that is UTF-16 by nature) and code points.
//
// Decoding never fails and always makes progress: a UTF-8 byte that does not start a valid,
// shortest sequence decodes as U+FFFD and moves on by one byte; an unpaired UTF-16 surrogate is
// skipped. Encoding refuses what is not a Unicode scalar value (surrogates, anything above
// U+10FFFF).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Orbis {

inline constexpr uint32_t kReplacementCharacter = 0xFFFD;
inline constexpr uint32_t kLargestCodePoint = 0x10FFFF;

// True for U+0000..U+10FFFF without the surrogates.
constexpr bool isScalarValue(uint32_t codePoint)
{
  return codePoint <= kLargestCodePoint && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

// Appends the code point as UTF-8; appends nothing and returns false when it is not a scalar value.
bool appendUtf8(std::string& text, uint32_t codePoint);
// The code point as UTF-8; empty when it is not a scalar value.
std::string utf8(uint32_t codePoint);

// Decodes the code point at `position` and moves `position` past it. `position` must be inside
// the text.
uint32_t decodeUtf8(std::string_view text, size_t& position);

// UTF-16 code units as UTF-8; unpaired surrogates are skipped, the rest of the text kept.
std::string utf16ToUtf8(std::span<const uint16_t> units);
// UTF-8 text as UTF-16 code units (pairs above U+FFFF); invalid bytes become U+FFFD.
std::vector<uint16_t> utf8ToUtf16(std::string_view text);

} // namespace Kelo::Orbis
