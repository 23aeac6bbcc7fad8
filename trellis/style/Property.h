#pragma once
// The unit tag carried by every style value. The parser sets units up to eColor; the style
// compiler adds the font, picture and point forms it synthesises.

#include <cstdint>

namespace Kelo::Trellis {

struct Property {
  enum eUnit : uint32_t {
    eNumber = 0,  // a number without unit
    ePixels = 1,  // "px"
    ePercent = 2, // "%"
    eBoolean = 3,
    eURL = 4,   // url("...")
    eText = 5,  // a bare identifier
    eColor = 6, // rgb(), rgba() or #hex
    eFont = 7,
    ePicture = 8,
    ePoint = 9,
  };
};

} // namespace Kelo::Trellis
