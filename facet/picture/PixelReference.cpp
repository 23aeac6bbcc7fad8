// Reference loops: one pixel at a time, straight from the arithmetic. Slow on purpose.
#include "facet/picture/PixelRoutines.h"

#include <algorithm>

namespace Kelo::Facet::DETAIL {

// Follows the header's rule literally, with plain divisions. Worked: s alpha 128 over an opaque d
// gives A = 128 + (255·127 + 127) ÷ 255 = 255, and a channel s = 200 over d = 100 gives (25600 +
// 127 + 12700) ÷ 255 = 150.
uint32_t overPixel(uint32_t destination, uint32_t source)
{
  const uint32_t a = source >> 24;
  const uint32_t e = destination >> 24;
  const uint32_t A = a + (e * (255 - a) + 127) / 255;
  // A is 0 only when both alphas are 0; returning here also keeps the channel division below from
  // dividing by zero.
  if (A == 0)
    return 0;
  uint32_t result = std::min<uint32_t>(255, A) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (source >> shift) & 0xFF;
    const uint32_t d = (destination >> shift) & 0xFF;
    const uint32_t channel = (s * a + A / 2 + (e * d * (255 - a) + 127) / 255) / A;
    result |= std::min<uint32_t>(255, channel) << shift;
  }
  return result;
}

// (2i + 1)·source ÷ (2·destination) is floor((i + 0.5)·source ÷ destination) in integers, computed
// in 64 bits so that large sizes cannot overflow; source 3 to destination 2 picks 0 and 2.
uint32_t nearestIndex(uint32_t destinationIndex, uint32_t sourceSize, uint32_t destinationSize)
{
  const uint64_t index = (2 * uint64_t{destinationIndex} + 1) * sourceSize / (2 * uint64_t{destinationSize});
  return static_cast<uint32_t>(std::min<uint64_t>(index, sourceSize - 1));
}

// Worked, source 2 to destination 4: index 0 gives 64 − 128 = −64, so first is −1 and clamps to 0,
// second is 0 and weight is 192, a replicated edge; index 1 gives 64, so first is 0, second is 1
// and weight is 64.
tLinearTap linearTap(uint32_t destinationIndex, uint32_t sourceSize, uint32_t destinationSize)
{
  // Position of the destination pixel centre in the source, in 1/256 pixel, minus half a pixel.
  const int64_t position =
      static_cast<int64_t>((2 * uint64_t{destinationIndex} + 1) * sourceSize * 256 / (2 * uint64_t{destinationSize})) -
      128;
  // The shift floors, so a negative position lands on −1 before the clamp.
  const int64_t first = position >> 8;
  const int64_t last = int64_t{sourceSize} - 1;
  return {static_cast<uint32_t>(std::clamp<int64_t>(first, 0, last)),
          static_cast<uint32_t>(std::clamp<int64_t>(first + 1, 0, last)), static_cast<uint32_t>(position & 255)};
}

namespace Reference {

void fill32(uint32_t* destination, size_t count, uint32_t value)
{
  for (size_t i = 0; i < count; ++i)
    destination[i] = value;
}

void overPixels(uint32_t* destination, const uint32_t* source, size_t count)
{
  for (size_t i = 0; i < count; ++i)
    destination[i] = overPixel(destination[i], source[i]);
}

void blendCoverage(uint32_t* pixels, size_t pixelStride, const uint8_t* coverage, size_t coveragePitch, size_t width,
                   size_t rows, uint32_t colour)
{
  const uint32_t ka = colour >> 24;
  for (size_t row = 0; row < rows; ++row) {
    for (size_t x = 0; x < width; ++x) {
      // g truncates to 0..255. Zero coverage or zero ka gives g = 0, which leaves every channel as
      // it was, since (d·256) >> 8 = d.
      const uint32_t g = coverage[row * coveragePitch + x] * ka / 255;
      uint32_t& pixel = pixels[row * pixelStride + x];
      const uint32_t d = pixel;
      uint32_t result = std::min<uint32_t>(255, g + (d >> 24)) << 24;
      for (int shift = 0; shift < 24; shift += 8)
        result |= ((g * ((colour >> shift) & 0xFF) + ((d >> shift) & 0xFF) * (256 - g)) >> 8) << shift;
      pixel = result;
    }
  }
}

void resizeNearest(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                   uint32_t destinationWidth, uint32_t destinationHeight)
{
  for (uint32_t y = 0; y < destinationHeight; ++y) {
    // The source row is found once per destination row, and the size_t products keep the offsets
    // from wrapping in 32 bits.
    const uint32_t sy = nearestIndex(y, sourceHeight, destinationHeight);
    for (uint32_t x = 0; x < destinationWidth; ++x) {
      const uint32_t sx = nearestIndex(x, sourceWidth, destinationWidth);
      destination[size_t{y} * destinationWidth + x] = source[size_t{sy} * sourceWidth + sx];
    }
  }
}

void resizeLinear(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                  uint32_t destinationWidth, uint32_t destinationHeight)
{
  for (uint32_t y = 0; y < destinationHeight; ++y) {
    const tLinearTap ty = linearTap(y, sourceHeight, destinationHeight);
    for (uint32_t x = 0; x < destinationWidth; ++x) {
      const tLinearTap tx = linearTap(x, sourceWidth, destinationWidth);
      const uint32_t p00 = source[size_t{ty.first} * sourceWidth + tx.first];
      const uint32_t p01 = source[size_t{ty.first} * sourceWidth + tx.second];
      const uint32_t p10 = source[size_t{ty.second} * sourceWidth + tx.first];
      const uint32_t p11 = source[size_t{ty.second} * sourceWidth + tx.second];
      uint32_t result = 0;
      // Alpha is blended like the colours, on straight values. Each direction's sum is at most
      // 255·256, and adding 32768 before the shift rounds to the nearest value, which stays within
      // 255.
      for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t upper = ((p00 >> shift) & 0xFF) * (256 - tx.weight) + ((p01 >> shift) & 0xFF) * tx.weight;
        const uint32_t lower = ((p10 >> shift) & 0xFF) * (256 - tx.weight) + ((p11 >> shift) & 0xFF) * tx.weight;
        const uint32_t value = (upper * (256 - ty.weight) + lower * ty.weight + 32768) >> 16;
        result |= value << shift;
      }
      destination[size_t{y} * destinationWidth + x] = result;
    }
  }
}

} // namespace Reference
} // namespace Kelo::Facet::DETAIL
