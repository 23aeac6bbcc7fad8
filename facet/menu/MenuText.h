#pragma once
// Menu texts mark their access key with "&" ("&File": F); "&&" shows one "&".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Kelo::Facet::DETAIL {

// The text as shown, without the marks.
std::string shownMenuText(std::string_view text);

struct tMenuMnemonic {
  uint32_t character = 0; // upper case, as key values are; 0 when the text marks none
  size_t shownOffset = 0; // byte offset of the marked character in the shown text
};
// The first marked character of the text.
tMenuMnemonic menuMnemonic(std::string_view text);

} // namespace Kelo::Facet::DETAIL
