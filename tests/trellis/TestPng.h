#pragma once
// Small RGBA PNG files for resource tests, written in memory and to disk.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Kelo::Trellis::Test {

// Pixels are 0xAARRGGBB, rows top-down.
std::vector<uint8_t> encodePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);
// A picture of one colour.
std::vector<uint8_t> solidPng(uint32_t width, uint32_t height, uint32_t pixel);
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void writeFile(const std::filesystem::path& path, const std::string& text);

} // namespace Kelo::Trellis::Test
