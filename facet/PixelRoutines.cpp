// Fast pixel routines. Plain loops over whole rows with the branches hoisted out, so that the
// compiler can vectorise them (this file is built with -O3 outside debug builds).
#include "facet/PixelRoutines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// The hot loops are built for the x86-64 baseline and again for AVX2; the dynamic loader picks
// the one the processor runs. Not under the thread sanitizer: the loader runs the picking code
// before the sanitizer's runtime is up, and its instrumentation then crashes.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define KELO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KELO_VECTOR_CLONES
#endif

namespace Kelo::Facet::DETAIL {

namespace {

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
constexpr std::array<uint64_t, 256> kReciprocal = makeReciprocals();

inline uint32_t divide(uint32_t value, uint32_t divisor)
{
  return static_cast<uint32_t>((value * kReciprocal[divisor]) >> 32);
}

// x ÷ 255 for x up to 65535, without a division.
inline uint32_t divide255(uint32_t value)
{
  return (value * 0x8081u) >> 23;
}

// Opaque destination (e = 255): A = 255 and the rule reduces to (s·a + 127 + d·(255 − a)) ÷ 255,
// which stays below 2^16, so the whole pixel works in 16-bit lanes byte by byte; there
// t ÷ 255 = (t + 1 + (t >> 8)) >> 8 for every t below 65535.
inline uint8_t divide255Small(uint16_t t)
{
  return static_cast<uint8_t>((t + 1 + (t >> 8)) >> 8);
}

KELO_VECTOR_CLONES void overOntoOpaque(uint32_t* destination, const uint32_t* source, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    const uint32_t s = source[i];
    const uint32_t d = destination[i];
    const uint32_t a = s >> 24;
    const uint32_t rest = 255 - a;
    // Red and blue share one 32-bit lane: each of their sums stays below 2^16, so neither
    // carries into the other.
    uint32_t redBlue = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * rest + 0x007F007Fu;
    uint32_t green = ((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * rest + 127;
    redBlue = ((redBlue + 0x00010001u + ((redBlue >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    green = divide255Small(static_cast<uint16_t>(green));
    destination[i] = 0xFF000000u | redBlue | green << 8;
  }
}

// The same with one colour: per byte, t = d·weight + part, where the colour's part of each
// channel is a constant and the alpha channel's constant 255·255 gives 255. The constants are
// laid out once per call as byte-wise patterns, so that the loop is plain element-wise work.
struct tSolidPattern {
  static constexpr size_t kBytes = 256;
  alignas(16) uint16_t weight[kBytes];
  alignas(16) uint16_t part[kBytes];

  explicit tSolidPattern(uint32_t colour)
  {
    const uint16_t a = static_cast<uint16_t>(colour >> 24);
    const uint16_t rest = static_cast<uint16_t>(255 - a);
    const uint16_t parts[4] = {static_cast<uint16_t>((colour & 0xFF) * a + 127),
                               static_cast<uint16_t>(((colour >> 8) & 0xFF) * a + 127),
                               static_cast<uint16_t>(((colour >> 16) & 0xFF) * a + 127), 255 * 255};
    for (size_t i = 0; i < kBytes; ++i) {
      weight[i] = (i & 3) == 3 ? 0 : rest;
      part[i] = parts[i & 3];
    }
  }
};

KELO_VECTOR_CLONES void solidOntoOpaque(uint32_t* destination, size_t count, const tSolidPattern& pattern)
{
  auto* d = reinterpret_cast<uint8_t*>(destination);
  for (size_t i = 0; i < 4 * count; ++i)
    d[i] = divide255Small(static_cast<uint16_t>(d[i] * pattern.weight[i] + pattern.part[i]));
}

bool allOpaque(const uint32_t* pixels, size_t count)
{
  uint32_t alphaAnd = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i)
    alphaAnd &= pixels[i];
  return (alphaAnd >> 24) == 255;
}

uint32_t overGeneral(uint32_t d, uint32_t s)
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

// Opaque destinations are detected per chunk, so a few translucent pixels only slow their own
// chunk down.
constexpr size_t kChunk = 64;

// One destination row of the linear resize from two horizontally interpolated rows.
KELO_VECTOR_CLONES void blendRows(uint8_t* out, const uint32_t* upper, const uint32_t* lower, size_t channels,
                                  uint32_t lowerWeight)
{
  const uint32_t upperWeight = 256 - lowerWeight;
  for (size_t i = 0; i < channels; ++i)
    out[i] = static_cast<uint8_t>((upper[i] * upperWeight + lower[i] * lowerWeight + 32768) >> 16);
}

} // namespace

KELO_VECTOR_CLONES void fill32(uint32_t* destination, size_t count, uint32_t value)
{
  std::fill_n(destination, count, value);
}

void overPixels(uint32_t* destination, const uint32_t* source, size_t count)
{
  for (size_t start = 0; start < count; start += kChunk) {
    const size_t n = std::min(kChunk, count - start);
    uint32_t* d = destination + start;
    const uint32_t* s = source + start;
    if (allOpaque(d, n)) {
      overOntoOpaque(d, s, n);
    } else {
      for (size_t i = 0; i < n; ++i)
        d[i] = overGeneral(d[i], s[i]);
    }
  }
}

void overSolid(uint32_t* destination, size_t count, uint32_t colour)
{
  static_assert(tSolidPattern::kBytes == 4 * kChunk);
  const tSolidPattern pattern(colour);
  for (size_t start = 0; start < count; start += kChunk) {
    const size_t n = std::min(kChunk, count - start);
    uint32_t* d = destination + start;
    if (allOpaque(d, n)) {
      solidOntoOpaque(d, n, pattern);
    } else {
      for (size_t i = 0; i < n; ++i)
        d[i] = overGeneral(d[i], colour);
    }
  }
}

void resizeNearest(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                   uint32_t destinationWidth, uint32_t destinationHeight)
{
  if (destinationWidth == 0 || destinationHeight == 0 || sourceWidth == 0 || sourceHeight == 0)
    return;
  std::vector<uint32_t> columns(destinationWidth);
  for (uint32_t x = 0; x < destinationWidth; ++x)
    columns[x] = nearestIndex(x, sourceWidth, destinationWidth);
  uint32_t previous = UINT32_MAX;
  for (uint32_t y = 0; y < destinationHeight; ++y) {
    uint32_t* out = destination + size_t{y} * destinationWidth;
    const uint32_t sy = nearestIndex(y, sourceHeight, destinationHeight);
    if (sy == previous) {
      // Upscaling repeats source rows: copy the row already made.
      std::memcpy(out, out - destinationWidth, size_t{destinationWidth} * 4);
      continue;
    }
    previous = sy;
    const uint32_t* in = source + size_t{sy} * sourceWidth;
    for (uint32_t x = 0; x < destinationWidth; ++x)
      out[x] = in[columns[x]];
  }
}

void resizeLinear(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                  uint32_t destinationWidth, uint32_t destinationHeight)
{
  if (destinationWidth == 0 || destinationHeight == 0 || sourceWidth == 0 || sourceHeight == 0)
    return;
  const size_t channels = size_t{destinationWidth} * 4;
  std::vector<tLinearTap> columns(destinationWidth);
  for (uint32_t x = 0; x < destinationWidth; ++x)
    columns[x] = linearTap(x, sourceWidth, destinationWidth);

  // Horizontally interpolated source rows (16 bits per channel), kept for the next destination
  // row, which usually needs one of the same two.
  std::vector<uint32_t> rowA(channels);
  std::vector<uint32_t> rowB(channels);
  uint32_t* upper = rowA.data();
  uint32_t* lower = rowB.data();
  uint32_t upperIndex = UINT32_MAX;
  uint32_t lowerIndex = UINT32_MAX;
  auto interpolateRow = [&](uint32_t sourceRow, uint32_t* out) {
    const uint32_t* in = source + size_t{sourceRow} * sourceWidth;
    for (uint32_t x = 0; x < destinationWidth; ++x) {
      const tLinearTap& tap = columns[x];
      const uint32_t p0 = in[tap.first];
      const uint32_t p1 = in[tap.second];
      // Two channels per multiplication: each weighted sum stays below 2^16.
      const uint32_t blueRed = (p0 & 0x00FF00FFu) * (256 - tap.weight) + (p1 & 0x00FF00FFu) * tap.weight;
      const uint32_t greenAlpha =
          ((p0 >> 8) & 0x00FF00FFu) * (256 - tap.weight) + ((p1 >> 8) & 0x00FF00FFu) * tap.weight;
      uint32_t* channels = out + size_t{x} * 4;
      channels[0] = blueRed & 0xFFFF;
      channels[1] = greenAlpha & 0xFFFF;
      channels[2] = blueRed >> 16;
      channels[3] = greenAlpha >> 16;
    }
  };

  for (uint32_t y = 0; y < destinationHeight; ++y) {
    const tLinearTap tap = linearTap(y, sourceHeight, destinationHeight);
    if (tap.first != upperIndex) {
      if (tap.first == lowerIndex) {
        std::swap(upper, lower);
        std::swap(upperIndex, lowerIndex);
      } else {
        interpolateRow(tap.first, upper);
        upperIndex = tap.first;
      }
    }
    if (tap.second != lowerIndex) {
      if (tap.second == upperIndex) {
        std::memcpy(lower, upper, channels * 4);
      } else {
        interpolateRow(tap.second, lower);
      }
      lowerIndex = tap.second;
    }
    blendRows(reinterpret_cast<uint8_t*>(destination + size_t{y} * destinationWidth), upper, lower, channels,
              tap.weight);
  }
}

} // namespace Kelo::Facet::DETAIL
