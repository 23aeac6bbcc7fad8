// PNG through libpng. Every colour type ends as BGRA rows decoded straight into the picture:
// tRNS becomes alpha, 16-bit samples keep their high byte, grey is expanded to RGB, an opaque
// filler is added where there is no alpha.
//
// libpng reports errors by longjmp, so nothing with a destructor may live in the frame between
// setjmp and the end of the decode; the row pointers are owned outside it.
#include "facet/picture/Picture.h"
#include "facet/picture/PictureDecoders.h"
#include "orbis/IStorage.h"

#include <png.h>

#include <csetjmp>
#include <memory>
#include <vector>

namespace Kelo::Facet::DETAIL {

namespace {

void readFromStorage(png_structp png, png_bytep data, size_t length)
{
  auto* storage = static_cast<Orbis::IStorage*>(png_get_io_ptr(png));
  if (storage->read(data, length) != length)
    png_error(png, "short read");
}

void ignoreWarning(png_structp, png_const_charp) {}

[[noreturn]] void abortDecode(png_structp png, png_const_charp)
{
  png_longjmp(png, 1);
}

struct tReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~tReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

bool anyTranslucent(const Picture& picture)
{
  const size_t count = size_t{picture.width()} * picture.height();
  const uint32_t* pixels = picture.pixels();
  uint32_t alphaAnd = 0xFF000000u;
  for (size_t i = 0; i < count; ++i)
    alphaAnd &= pixels[i];
  return alphaAnd != 0xFF000000u;
}

bool decode(tReadStructs& structs, std::vector<png_bytep>& rows, Picture& picture, Orbis::IStorage& storage,
            bool detectAlpha)
{
  png_structp png = structs.png;
  png_infop info = structs.info;
  if (setjmp(png_jmpbuf(png)))
    return false;

  png_set_read_fn(png, &storage, readFromStorage);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const int colourType = png_get_color_type(png, info);
  if (uint64_t{width} * height > kMaxDecodedPixels)
    return false;
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  if (hasTransparency)
    png_set_tRNS_to_alpha(png);
  if (bitDepth == 16)
    png_set_strip_16(png);
  switch (colourType) {
  case PNG_COLOR_TYPE_GRAY:
    if (bitDepth < 8)
      png_set_expand_gray_1_2_4_to_8(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    break;
  case PNG_COLOR_TYPE_GRAY_ALPHA: png_set_gray_to_rgb(png); break;
  case PNG_COLOR_TYPE_RGB:
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    break;
  case PNG_COLOR_TYPE_RGB_ALPHA: png_set_bgr(png); break;
  case PNG_COLOR_TYPE_PALETTE:
    png_set_palette_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    break;
  default: return false;
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4)
    return false;

  if (!picture.allocate(width, height, false))
    return false;
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = reinterpret_cast<png_bytep>(picture.row(y));
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);

  // Grey and RGB images carry alpha only through tRNS; those pixels are transparent too, so
  // they count like the colour types with alpha.
  const bool mayHaveAlpha = colourType == PNG_COLOR_TYPE_PALETTE || colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                            colourType == PNG_COLOR_TYPE_RGB_ALPHA || hasTransparency;
  if (detectAlpha)
    picture.setHasAlpha(mayHaveAlpha && picture.hasPixels() && anyTranslucent(picture));
  else
    picture.setHasAlpha(false);
  return true;
}

} // namespace

bool decodePng(Picture& picture, Orbis::IStorage& storage, bool detectAlpha)
{
  png_byte signature[8];
  if (storage.read(signature, sizeof signature) != sizeof signature || png_sig_cmp(signature, 0, 8) != 0)
    return false;
  tReadStructs structs;
  structs.png = png_create_read_struct("1.6.23", nullptr, abortDecode, ignoreWarning);
  if (structs.png == nullptr)
    return false;
  structs.info = png_create_info_struct(structs.png);
  if (structs.info == nullptr)
    return false;
  png_set_sig_bytes(structs.png, 8);
  // Limits of our own rather than libpng's (one million pixels a side), checked above.
  png_set_user_limits(structs.png, 0x7FFFFFFF, 0x7FFFFFFF);
  std::vector<png_bytep> rows;
  return decode(structs, rows, picture, storage, detectAlpha);
}

} // namespace Kelo::Facet::DETAIL
