#pragma once
// Writes PNG files for the fixture generator and for updating golden pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace Kelo::Facet::Test {

struct tPngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int colourType = 0; // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> rows;         // packed rows as PNG stores them
  std::vector<uint8_t> palette;      // RGB triples
  std::vector<uint8_t> paletteAlpha; // tRNS of a palette image
  std::vector<uint16_t> transparent; // tRNS colour of a grey (1 value) or RGB (3 values) image
};

bool writePng(const std::string& path, const tPngImage& image);

// A picture's pixels (0xAARRGGBB) as an 8-bit RGBA PNG.
bool writePicturePng(const std::string& path, uint32_t width, uint32_t height, const uint32_t* pixels);

} // namespace Kelo::Facet::Test
