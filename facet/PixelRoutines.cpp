// Fast pixel routines: the vectorised ones are those of the level PixelKernels picks; nearest
// resizing, a gather of whole pixels, stays here.
#include "facet/PixelRoutines.h"
#include "facet/PixelKernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kelo::Facet::DETAIL {

void fill32(uint32_t* destination, size_t count, uint32_t value)
{
  activePixelKernels().fillRows(destination, count, count, 1, value);
}

void fillRows(uint32_t* pixels, size_t stride, size_t width, size_t rows, uint32_t value)
{
  activePixelKernels().fillRows(pixels, stride, width, rows, value);
}

void overPixels(uint32_t* destination, const uint32_t* source, size_t count)
{
  activePixelKernels().overPixels(destination, source, count);
}

void overSolid(uint32_t* destination, size_t count, uint32_t colour)
{
  activePixelKernels().overSolidRows(destination, count, count, 1, colour);
}

void overSolidRows(uint32_t* pixels, size_t stride, size_t width, size_t rows, uint32_t colour)
{
  activePixelKernels().overSolidRows(pixels, stride, width, rows, colour);
}

void blendCoverage(uint32_t* pixels, size_t pixelStride, const uint8_t* coverage, size_t coveragePitch, size_t width,
                   size_t rows, uint32_t colour)
{
  activePixelKernels().blendCoverage(pixels, pixelStride, coverage, coveragePitch, width, rows, colour);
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
  activePixelKernels().resizeLinear(source, sourceWidth, sourceHeight, destination, destinationWidth,
                                    destinationHeight);
}

} // namespace Kelo::Facet::DETAIL
