#pragma once
// The fast pixel routines exist once per vector level: the x86-64 baseline and, where the
// compiler can target it, AVX2. The level is chosen once, from what the processor runs, at the
// first call (not by the loader, so that sanitizer runtimes are up by then); tests reach every
// level the processor runs and compare each with the reference loops.

#include <cstddef>
#include <cstdint>

namespace Kelo::Facet::DETAIL {

enum class eVectorLevel { eBaseline, eAvx2 };

// Each entry has the contract of the routine of the same name in PixelRoutines.h.
struct tPixelKernels {
  void (*fillRows)(uint32_t* pixels, size_t stride, size_t width, size_t rows, uint32_t value);
  void (*overPixels)(uint32_t* destination, const uint32_t* source, size_t count);
  void (*overSolidRows)(uint32_t* pixels, size_t stride, size_t width, size_t rows, uint32_t colour);
  void (*blendCoverage)(uint32_t* pixels, size_t pixelStride, const uint8_t* coverage, size_t coveragePitch,
                        size_t width, size_t rows, uint32_t colour);
  void (*resizeNearest)(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                        uint32_t destinationWidth, uint32_t destinationHeight);
  void (*resizeLinear)(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                       uint32_t destinationWidth, uint32_t destinationHeight);
};

// Whether this build has the level and this processor runs it.
bool vectorLevelAvailable(eVectorLevel level);
// The routines of a level; only for a level that is available.
const tPixelKernels& pixelKernels(eVectorLevel level);
// The routines of the best available level.
const tPixelKernels& activePixelKernels();

} // namespace Kelo::Facet::DETAIL
