// libFuzzer entry point: any bytes through Picture::load (PNG, then JPEG, then TGA).
#include "facet/Picture.h"
#include "orbis/MemoryStorage.h"
#include "orbis/Stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Kelo::Orbis::MemoryStorage storage;
  if (!storage.attach(static_cast<const void*>(data), size))
    return 0;
  Kelo::Orbis::Stream stream(&storage);
  Kelo::Facet::Picture picture;
  if (picture.load(stream, true) && picture.hasPixels()) {
    // Touch every pixel, so that a decoder that under-allocates is caught.
    uint32_t sum = 0;
    for (size_t i = 0; i < size_t{picture.width()} * picture.height(); ++i)
      sum += picture.pixels()[i];
    static volatile uint32_t sink;
    sink = sum;
  }
  return 0;
}
