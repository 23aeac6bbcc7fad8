// Fast pixel routines: those of the vector level PixelKernels picks.
#include "facet/picture/PixelRoutines.h"
#include "facet/picture/PixelKernels.h"

namespace Kelo::Facet::DETAIL {

// The run is treated as one row whose stride equals its width, so the rectangle kernel also serves
// the flat case.
void fill32(uint32_t* destination, size_t count, uint32_t value)
{
  activePixelKernels().fillRows(destination, count, count, 1, value);
}

void fillRows(uint32_t* pixels, size_t stride, size_t width, size_t rows, uint32_t value)
{
  // activePixelKernels is called on every call, but its answer lives in a function-local static,
  // so after the first call each wrapper costs one guarded load and an indirect call.
  activePixelKernels().fillRows(pixels, stride, width, rows, value);
}

void overPixels(uint32_t* destination, const uint32_t* source, size_t count)
{
  activePixelKernels().overPixels(destination, source, count);
}

// This uses the same one-row form as fill32: count as both stride and width, and one row.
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
  // The resizers take whole pictures, so no strides are passed; all six arguments are forwarded in
  // the order of the table entry.
  activePixelKernels().resizeNearest(source, sourceWidth, sourceHeight, destination, destinationWidth,
                                     destinationHeight);
}

void resizeLinear(const uint32_t* source, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t* destination,
                  uint32_t destinationWidth, uint32_t destinationHeight)
{
  activePixelKernels().resizeLinear(source, sourceWidth, sourceHeight, destination, destinationWidth,
                                    destinationHeight);
}

} // namespace Kelo::Facet::DETAIL
