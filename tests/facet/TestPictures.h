#pragma once
// Helpers shared by the Facet tests: pictures from fixtures, small filled pictures, golden
// comparison.

#include "facet/picture/Picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kelo::Facet::Test {

std::string fixturePath(const std::string& name);

// Decodes a generated fixture; null when the decode fails.
std::shared_ptr<Picture> loadFixture(const std::string& name, bool detectAlpha = true);

std::shared_ptr<Picture> makePicture(uint32_t width, uint32_t height, uint32_t fill);

// A picture from rows of pixel values (all rows the same length).
std::shared_ptr<Picture> pictureOf(const std::vector<std::vector<uint32_t>>& rows);

std::vector<uint32_t> pixelsOf(const Picture& picture);

// Compares with tests/data/facet/golden/<name>.png pixel by pixel; with KELO_UPDATE_GOLDEN=1 in
// the environment, writes the golden picture instead.
::testing::AssertionResult matchesGolden(const Picture& picture, const std::string& name);
// The same with the golden pictures of another folder (other libraries' tests).
::testing::AssertionResult matchesGoldenIn(const std::string& directory, const Picture& picture,
                                           const std::string& name);

} // namespace Kelo::Facet::Test
