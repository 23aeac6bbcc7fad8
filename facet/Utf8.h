#pragma once
// Code point by code point through UTF-8 text. A byte that does not start a valid, shortest
// sequence decodes as U+FFFD and moves on by one byte, so decoding always makes progress.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kelo::Facet::DETAIL {

constexpr uint32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at `position` and moves `position` past it. `position` must be
// inside the text.
uint32_t decodeUtf8(std::string_view text, size_t& position);

} // namespace Kelo::Facet::DETAIL
