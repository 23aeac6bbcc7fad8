#pragma once
// The images behind the generated picture fixtures, so that tests know what each file holds.

#include <cstdint>

namespace Kelo::Facet::Test {

// 5 × 3 colour image of the PNG and TGA fixtures.
constexpr uint32_t kColourWidth = 5;
constexpr uint32_t kColourHeight = 3;
constexpr uint8_t colourRed(uint32_t x, uint32_t)
{
  return static_cast<uint8_t>(40 * x + 10);
}
constexpr uint8_t colourGreen(uint32_t, uint32_t y)
{
  return static_cast<uint8_t>(60 * y + 20);
}
constexpr uint8_t colourBlue(uint32_t x, uint32_t y)
{
  return static_cast<uint8_t>((x * y * 17 + 3) & 0xFF);
}
// Alpha of the RGBA fixtures: one translucent pixel.
constexpr uint8_t colourAlpha(uint32_t x, uint32_t y)
{
  return x == 1 && y == 1 ? 0x80 : 0xFF;
}
constexpr uint32_t colourPixel(uint32_t x, uint32_t y, uint8_t alpha = 0xFF)
{
  return uint32_t{alpha} << 24 | uint32_t{colourRed(x, y)} << 16 | uint32_t{colourGreen(x, y)} << 8 | colourBlue(x, y);
}

// 4 × 2 grey image.
constexpr uint32_t kGreyWidth = 4;
constexpr uint32_t kGreyHeight = 2;
constexpr uint8_t greyValue(uint32_t x, uint32_t y)
{
  return static_cast<uint8_t>(30 * x + 100 * y);
}

// 4 × 2 palette image: index (x + y) % 3 into red, green, blue; tRNS makes green clear and
// blue half transparent.
constexpr uint32_t paletteIndex(uint32_t x, uint32_t y)
{
  return (x + y) % 3;
}
constexpr uint32_t kPaletteColours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr uint8_t kPaletteAlpha[3] = {255, 0, 128};

// 16 × 16 JPEG gradient.
constexpr uint32_t kJpegSize = 16;
constexpr uint8_t jpegRed(uint32_t x, uint32_t)
{
  return static_cast<uint8_t>(x * 16);
}
constexpr uint8_t jpegGreen(uint32_t, uint32_t y)
{
  return static_cast<uint8_t>(y * 16);
}
constexpr uint8_t kJpegBlue = 128;

} // namespace Kelo::Facet::Test
