#pragma once
// The per-frame masks of nine-slice areas that are entirely transparent, so that drawing a
// stretched picture skips them.

namespace Kelo::Facet {
class Picture;
}

namespace Kelo::Trellis {

// Only for a picture with fixed borders (fixed flags set) and transparency whose frame minus
// the borders is at least one pixel each way; otherwise the picture keeps no masks. Borders
// whose flag is not set count as 0 wide. Each frame's mask starts with all nine bits set (top
// band bits 0-2, middle 3-5, bottom 6-8, left to right); every pixel with alpha other than 0
// clears its area's bit.
void computeTransparentAreaMasks(Facet::Picture& picture);

} // namespace Kelo::Trellis
