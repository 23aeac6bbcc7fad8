#pragma once
// The pixel routines under pictures and drawing: 32-bit fill, straight-alpha "over"
// composition, glyph coverage and nearest / linear resizing with replicated borders. Each has a
// plain reference loop in Reference::; the fast versions (PixelKernels, one set per vector level)
// must give the same pixels and are tested against them.

#include <cstddef>
#include <cstdint>

namespace Kelo::Facet::DETAIL {

// Straight-alpha "over" of source s onto destination d, the rule every routine here follows:
// with a the alpha of s and e that of d, A = a + (e·(255 − a) + 127) ÷ 255; A = 0 gives 0,
// otherwise each channel is min(255, (s·a + A ÷ 2 + (e·d·(255 − a) + 127) ÷ 255) ÷ A) and the
// alpha min(255, A).
uint32_t overPixel(uint32_t destination, uint32_t source);

void fill32(uint32_t* destination, size_t count, uint32_t value);
// In place: destination[i] = over(destination[i], source[i]).
void overPixels(uint32_t* destination, const uint32_t* source, size_t count);
// In place over with one colour.
void overSolid(uint32_t* destination, size_t count, uint32_t colour);
// fill32 and overSolid on `rows` runs of `width` pixels, `stride` pixels apart: a rectangle in
// one call.
void fillRows(uint32_t* pixels, size_t stride, size_t width, size_t rows, uint32_t value);
void overSolidRows(uint32_t* pixels, size_t stride, size_t width, size_t rows, uint32_t colour);

// Glyph coverage: a block of `rows` × `width` coverage bytes (rows `coveragePitch` apart) laid on
// pixels (rows `pixelStride` pixels apart) in colour k with alpha ka. With g = coverage·ka ÷ 255,
// each colour channel becomes (g·k + d·(256 − g)) >> 8 and the alpha min(255, g + alpha of d).
void blendCoverage(uint32_t* pixels, size_t pixelStride, const uint8_t* coverage, size_t coveragePitch, size_t width,
                   size_t rows, uint32_t colour);

// Resizes a whole picture (strides are width × 4). Source coordinates of a destination pixel
// centre: (d + 0.5) × source ÷ destination. Nearest takes the pixel under it; linear weighs the
// two neighbours in each direction in 1/256 steps, edges replicated.
void resizeNearest(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                   uint32_t destinationWidth, uint32_t destinationHeight);
void resizeLinear(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                  uint32_t destinationWidth, uint32_t destinationHeight);

namespace Reference {
void fill32(uint32_t* destination, size_t count, uint32_t value);
void overPixels(uint32_t* destination, const uint32_t* source, size_t count);
void blendCoverage(uint32_t* pixels, size_t pixelStride, const uint8_t* coverage, size_t coveragePitch, size_t width,
                   size_t rows, uint32_t colour);
void resizeNearest(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                   uint32_t destinationWidth, uint32_t destinationHeight);
void resizeLinear(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                  uint32_t destinationWidth, uint32_t destinationHeight);
} // namespace Reference

// Shared by the reference and fast resizers so that both sample the same places.
struct tLinearTap {
  uint32_t first;  // index of the left (upper) neighbour, clamped
  uint32_t second; // index of the right (lower) neighbour, clamped
  uint32_t weight; // 0..255: the share of `second` in 1/256
};
tLinearTap linearTap(uint32_t destinationIndex, uint32_t sourceSize, uint32_t destinationSize);
uint32_t nearestIndex(uint32_t destinationIndex, uint32_t sourceSize, uint32_t destinationSize);

} // namespace Kelo::Facet::DETAIL
