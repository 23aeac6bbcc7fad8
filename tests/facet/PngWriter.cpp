/*
 * Writes PNG files through libpng. writePng turns a tPngImage description into the header,
 * optional palette and transparency chunks, and then the packed rows. writePicturePng converts
 * 0xAARRGGBB pixels into 8-bit RGBA bytes and hands them to writePng. Errors inside libpng come
 * back through the setjmp point, which frees the write structures and returns false. The file
 * closes through its unique_ptr on every return.
 */
#include "PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace Kelo::Facet::Test {

bool writePng(const std::string& path, const tPngImage& image)
{
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so this point must be set before any call that can
  // fail; a jump makes setjmp return nonzero, and the write gives up with false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // Palette bytes are taken in RGB triples, and one or two leftover bytes that don't make a full
  // triple are ignored; for example, 7 bytes give two entries.
  for (size_t i = 0; i + 2 < image.palette.size(); i += 3)
    palette.push_back({image.palette[i], image.palette[i + 1], image.palette[i + 2]});
  if (!palette.empty())
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!image.paletteAlpha.empty())
    png_set_tRNS(png, info, image.paletteAlpha.data(), static_cast<int>(image.paletteAlpha.size()), nullptr);
  if (!image.transparent.empty()) {
    png_color_16 colour{};
    // A single value is a grey key; otherwise the first three values are red, green and blue.
    if (image.transparent.size() == 1)
      colour.gray = image.transparent[0];
    else
      colour.red = image.transparent[0], colour.green = image.transparent[1], colour.blue = image.transparent[2];
    // A null alpha array with a colour is the key-colour form of tRNS, which grey and RGB images
    // use.
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  png_write_info(png, info);
  if (image.bitDepth == 16)
    png_set_swap(png); // rows are given little-endian
  // Rows are taken as equal length and packed back to back, so the stride is the buffer size
  // divided by the height; for example, 3 rows in 36 bytes give 12 bytes a row.
  const size_t stride = image.rows.size() / image.height;
  std::vector<png_bytep> rows(image.height);
  for (uint32_t y = 0; y < image.height; ++y)
    rows[y] = const_cast<png_bytep>(image.rows.data() + y * stride);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool writePicturePng(const std::string& path, uint32_t width, uint32_t height, const uint32_t* pixels)
{
  tPngImage image;
  image.width = width;
  image.height = height;
  image.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  image.rows.reserve(size_t{width} * height * 4);
  for (size_t i = 0; i < size_t{width} * height; ++i) {
    const uint32_t p = pixels[i];
    // Each pixel becomes R, G, B, A bytes, so 0x80FF4020 is written as FF 40 20 80.
    image.rows.insert(image.rows.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                         static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 24)});
  }
  return writePng(path, image);
}

} // namespace Kelo::Facet::Test
