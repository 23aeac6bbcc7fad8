#pragma once
// Making a text fit a width is pluggable: a shortener gets the text, the width and two
// measuring callbacks of the font, and answers the text to draw.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Kelo::Facet {

struct tTextMeasures {
  std::function<int32_t(std::string_view text)> textWidth;
  // The width of the first `bytes` bytes of the text.
  std::function<int32_t(std::string_view text, size_t bytes)> prefixWidth;
};

using TextShortener = std::function<std::string(std::string_view text, int32_t width, const tTextMeasures& measures)>;

// The method "none": the text unchanged.
TextShortener noShortening();

} // namespace Kelo::Facet
