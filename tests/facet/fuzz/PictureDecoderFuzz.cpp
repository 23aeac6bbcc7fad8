// libFuzzer entry point: any bytes through Picture::load (PNG, then JPEG, then TGA). The
// decoders write every pixel they decode, so AddressSanitizer sees any write past the picture.
#include "facet/picture/Picture.h"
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
  picture.load(stream, true);
  return 0;
}
