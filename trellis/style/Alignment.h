#pragma once
// Alignment texts of the style sheet and the bit codes that layout and painters use.

#include <cstdint>
#include <string_view>

namespace Kelo::Trellis {

enum eAlignment : uint32_t {
  eAlignCenter = 0,
  eAlignRight = 0x1,
  eAlignBottom = 0x10,
  eAlignTop = 0x100,
  eAlignLeft = 0x1000,
};

// "left" 0x1000, "right" 0x1, "center" 0; any other text 0x1000.
uint32_t horizontalAlignmentCode(std::string_view text);
// "top" 0x100, "bottom" 0x10, "center" 0; any other text 0x1000.
uint32_t verticalAlignmentCode(std::string_view text);

} // namespace Kelo::Trellis
