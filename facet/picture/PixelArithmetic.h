#pragma once
// Scalar arithmetic shared by the fast pixel routines of every vector level: exact divisions
// without a divider and the general straight-alpha "over" of one pixel.

#include <algorithm>
#include <array>
#include <cstdint>

namespace Kelo::Facet::DETAIL::PixelArithmetic {

// ceil(2^32 / A): (x · m) >> 32 equals x ÷ A for every x below 2^17, which covers the largest
// numerator of the "over" rule (255·255 + 127 + 255·255).
// (2^32 itself for A = 1, hence 64-bit entries.)
constexpr std::array<uint64_t, 256> makeReciprocals()
{
  std::array<uint64_t, 256> table{};
  for (uint64_t A = 1; A < 256; ++A)
    table[A] = ((uint64_t{1} << 32) + A - 1) / A;
  return table;
}
inline constexpr std::array<uint64_t, 256> kReciprocal = makeReciprocals();

inline uint32_t divide(uint32_t value, uint32_t divisor)
{
  return static_cast<uint32_t>((value * kReciprocal[divisor]) >> 32);
}

// x ÷ 255 for x up to 65535, without a division.
inline uint32_t divide255(uint32_t value)
{
  return (value * 0x8081u) >> 23;
}

// The "over" rule for any destination; the vector paths fall back to it for chunks that hold a
// translucent destination pixel.
inline uint32_t overGeneral(uint32_t d, uint32_t s)
{
  const uint32_t a = s >> 24;
  if (a == 255)
    return s;
  const uint32_t e = d >> 24;
  if (a == 0)
    return e == 0 ? 0 : d;
  const uint32_t rest = 255 - a;
  const uint32_t A = a + divide255(e * rest + 127);
  const uint32_t half = A / 2;
  const uint32_t weight = e * rest;
  uint32_t result = std::min<uint32_t>(255, A) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t numerator = ((s >> shift) & 0xFF) * a + half + (weight * ((d >> shift) & 0xFF) + 127) / 255;
    result |= std::min<uint32_t>(255, divide(numerator, A)) << shift;
  }
  return result;
}

} // namespace Kelo::Facet::DETAIL::PixelArithmetic
