// Truecolour TGA: image types 2 (uncompressed) and 10 (run-length encoded), depths 16, 24 and
// 32, bottom-up unless the descriptor says top-left origin. Run-length packets are decoded for
// every depth. Multi-byte fields are little-endian.
#include "facet/picture/Picture.h"
#include "facet/picture/PictureDecoders.h"
#include "orbis/IStorage.h"

#include <array>
#include <cstring>
#include <vector>

namespace Kelo::Facet::DETAIL {

namespace {

// These are the image-type codes of header byte 2; kTopLeftOrigin is bit 5 of the descriptor byte.
constexpr uint8_t kUncompressed = 2;
constexpr uint8_t kRunLength = 10;
constexpr uint8_t kTopLeftOrigin = 0x20;

uint16_t littleEndian16(const uint8_t* bytes)
{
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Converts one stored pixel to 0xAARRGGBB. Two bytes hold 5-5-5 colour with the top bit unused,
// and each component is shifted left by 3, so 0x7FFF becomes 0xFFF8F8F8; only an all-zero value is
// transparent. Three- and four-byte pixels are stored as blue, green, red and then alpha.
uint32_t toPixel(const uint8_t* bytes, unsigned bytesPerPixel)
{
  switch (bytesPerPixel) {
  case 2: {
    const uint32_t value = littleEndian16(bytes);
    if (value == 0)
      return 0;
    const uint32_t red = ((value >> 10) & 0x1F) << 3;
    const uint32_t green = ((value >> 5) & 0x1F) << 3;
    const uint32_t blue = (value & 0x1F) << 3;
    return 0xFF000000u | red << 16 | green << 8 | blue;
  }
  case 3: return 0xFF000000u | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
  default: return uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
  }
}

// The bytes still to come, or -1 when the storage cannot tell.
int64_t remainingBytes(Orbis::IStorage& storage)
{
  // The length is measured by seeking to the end and back to the old position; a failing tell, or
  // an end before the current position, gives -1.
  const int64_t here = storage.tell();
  if (here < 0)
    return -1;
  storage.seek(0, Orbis::IStorage::eFromEnd);
  const int64_t end = storage.tell();
  storage.seek(here, Orbis::IStorage::eBegin);
  return end < here ? -1 : end - here;
}

bool readPixels(Orbis::IStorage& storage, uint32_t* out, size_t count, unsigned bytesPerPixel)
{
  // The whole run is read in one call into a temporary buffer and then converted pixel by pixel.
  std::vector<uint8_t> bytes(count * bytesPerPixel);
  if (storage.read(bytes.data(), bytes.size()) != bytes.size())
    return false;
  for (size_t i = 0; i < count; ++i)
    out[i] = toPixel(bytes.data() + i * bytesPerPixel, bytesPerPixel);
  return true;
}

bool readRunLength(Orbis::IStorage& storage, uint32_t* out, size_t count, unsigned bytesPerPixel)
{
  size_t done = 0;
  std::array<uint8_t, 4> pixel{};
  while (done < count) {
    uint8_t header;
    if (storage.read(&header, 1) != 1)
      return false;
    // The low seven bits store the length minus one, so a packet covers 1 to 128 pixels: 0x83
    // repeats one pixel four times, and 0x03 is followed by four literal pixels.
    const size_t length = (header & 0x7F) + 1u;
    // A packet may not run past the last pixel: the rest of it is ignored.
    const size_t take = std::min(length, count - done);
    if (header & 0x80) {
      if (storage.read(pixel.data(), bytesPerPixel) != bytesPerPixel)
        return false;
      std::fill_n(out + done, take, toPixel(pixel.data(), bytesPerPixel));
    } else {
      if (!readPixels(storage, out + done, take, bytesPerPixel))
        return false;
      // Skipping the unread literal bytes leaves the storage just past the packet.
      if (take < length)
        storage.seek(static_cast<int64_t>((length - take) * bytesPerPixel), Orbis::IStorage::eCurrent);
    }
    done += take;
  }
  return true;
}

} // namespace

bool decodeTga(Picture& picture, Orbis::IStorage& storage, bool detectAlpha)
{
  std::array<uint8_t, 18> header{};
  if (storage.read(header.data(), header.size()) != header.size())
    return false;
  const uint8_t identificationLength = header[0];
  const uint8_t imageType = header[2];
  const uint16_t colourMapLength = littleEndian16(&header[5]);
  const uint8_t colourMapEntryBits = header[7];
  const uint16_t width = littleEndian16(&header[12]);
  const uint16_t height = littleEndian16(&header[14]);
  const uint8_t depth = header[16];
  const uint8_t descriptor = header[17];
  if (imageType != kUncompressed && imageType != kRunLength)
    return false;
  if (depth != 16 && depth != 24 && depth != 32)
    return false;
  const unsigned bytesPerPixel = depth / 8u;

  // The identification field and the colour map are skipped, with entry bits rounded up to bytes,
  // so 256 entries of 24 bits skip 768 bytes.
  const int64_t skip = identificationLength + int64_t{colourMapLength} * ((colourMapEntryBits + 7) / 8);
  if (skip > 0)
    storage.seek(skip, Orbis::IStorage::eCurrent);
  // A failed seek shows only in the storage state, which is checked here before anything is
  // allocated.
  if (storage.state() == Orbis::IStorage::eFailed)
    return false;

  // The header alone decides the size, so check that the file can hold that many pixels before
  // allocating: all their bytes, or for run-length data at least one packet per 128 pixels.
  const uint64_t count = uint64_t{width} * height;
  if (count > kMaxDecodedPixels)
    return false;
  const int64_t remaining = remainingBytes(storage);
  // Worked: 1000 pixels of 32 bits need 4000 bytes uncompressed, or at least 8 packets of 5 bytes,
  // 40 bytes, when run-length encoded.
  const uint64_t needed =
      imageType == kUncompressed ? count * bytesPerPixel : (count + 127) / 128 * (1 + bytesPerPixel);
  // When the length cannot be measured, the check is skipped and a short file fails during the
  // read instead.
  if (remaining >= 0 && needed > static_cast<uint64_t>(remaining))
    return false;

  if (!picture.allocate(width, height, false))
    return false;
  const bool ok = imageType == kUncompressed ? readPixels(storage, picture.pixels(), count, bytesPerPixel)
                                             : readRunLength(storage, picture.pixels(), count, bytesPerPixel);
  if (!ok)
    return false;

  // 24-bit pixels are opaque by construction, so only 16- and 32-bit data is scanned, and the scan
  // stops at the first pixel whose alpha is not 255.
  if (detectAlpha) {
    bool translucent = false;
    if (depth != 24) {
      const uint32_t* pixels = picture.pixels();
      for (size_t i = 0; i < count && !translucent; ++i)
        translucent = (pixels[i] >> 24) != 255;
    }
    picture.setHasAlpha(translucent);
  }
  // Rows are stored bottom-up unless bit 5 is set. Flipping after the alpha scan does no harm,
  // since the scan does not depend on row order.
  if ((descriptor & kTopLeftOrigin) == 0)
    picture.flipVertically();
  return true;
}

} // namespace Kelo::Facet::DETAIL
