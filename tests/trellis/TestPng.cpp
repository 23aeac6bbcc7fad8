/*
 * Builds 8-bit RGBA PNG images in memory through libpng and writes bytes or text to files.
 * encodePng registers appendBytes as the write callback, so all of libpng's output grows one
 * vector. solidPng and the text overload of writeFile only forward to the other functions.
 */
#include "tests/trellis/TestPng.h"

#include <png.h>

#include <fstream>
#include <stdexcept>

namespace Kelo::Trellis::Test {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
  // The pointer registered with png_set_write_fn comes back here, so every chunk libpng emits is
  // appended in order.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

} // namespace

std::vector<uint8_t> encodePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels)
{
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, and the structures are freed before the
  // exception leaves.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG encoding failed");
  }
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t{width} * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // The index is row-major: with width 3, pixel (1, 2) is entry 7.
      const uint32_t pixel = pixels[size_t{y} * width + x];
      // Alpha sits in the top byte but is written last, so 0x80FF0000 becomes the bytes FF 00 00
      // 80.
      row[x * 4 + 0] = static_cast<uint8_t>(pixel >> 16);
      row[x * 4 + 1] = static_cast<uint8_t>(pixel >> 8);
      row[x * 4 + 2] = static_cast<uint8_t>(pixel);
      row[x * 4 + 3] = static_cast<uint8_t>(pixel >> 24);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> solidPng(uint32_t width, uint32_t height, uint32_t pixel)
{
  return encodePng(width, height, std::vector<uint32_t>(size_t{width} * height, pixel));
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
  writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace Kelo::Trellis::Test
