#include "trellis/style/Alignment.h"

namespace Kelo::Trellis {

uint32_t horizontalAlignmentCode(std::string_view text)
{
  if (text == "right")
    return eAlignRight;
  if (text == "center")
    return eAlignCenter;
  return eAlignLeft;
}

uint32_t verticalAlignmentCode(std::string_view text)
{
  if (text == "top")
    return eAlignTop;
  if (text == "bottom")
    return eAlignBottom;
  if (text == "center")
    return eAlignCenter;
  // Any other text gives the left code, as the horizontal map does.
  return eAlignLeft;
}

} // namespace Kelo::Trellis
