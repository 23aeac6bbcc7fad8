/*
 * Marks, for each frame of a nine-slice picture, which of its nine areas hold no pixel with
 * non-zero alpha. The masks are cleared first, so a picture that fails the checks ends up with
 * none. Otherwise every frame starts at 0x1FF and each visible pixel clears the bit of the band
 * and column it lies in.
 */
#include "trellis/paint/TransparentAreaMasks.h"

#include "facet/picture/Picture.h"

#include <cstdint>

namespace Kelo::Trellis {

void computeTransparentAreaMasks(Facet::Picture& picture)
{
  picture.sliceMasks().clear();
  const uint32_t flags = picture.fixedFlags();
  if (flags == 0 || !picture.hasAlpha() || !picture.hasPixels())
    return;
  const bool vertical = (flags & Facet::PictureProperties::eFixedVertical) != 0;
  const bool horizontal = (flags & Facet::PictureProperties::eFixedHorizontal) != 0;
  // Borders are widened to 64 bits so the subtractions below cannot wrap.
  const int64_t top = vertical ? picture.fixedTop() : 0;
  const int64_t bottom = vertical ? picture.fixedBottom() : 0;
  const int64_t left = horizontal ? picture.fixedLeft() : 0;
  const int64_t right = horizontal ? picture.fixedRight() : 0;
  const int64_t frameWidth = picture.frameWidth();
  const int64_t frameHeight = picture.frameHeight();
  if (top < 0 || bottom < 0 || left < 0 || right < 0 || frameWidth - left - right < 1 || frameHeight - top - bottom < 1)
    return;

  const uint32_t frames = picture.effectiveFrameCount();
  picture.sliceMasks().assign(frames, 0x1FFu);
  for (uint32_t frame = 0; frame < frames; ++frame) {
    const Facet::Rect area = picture.frameRect(frame);
    if (area.right > static_cast<int64_t>(picture.width()) || area.bottom > static_cast<int64_t>(picture.height()))
      continue; // a frame beyond the pixels: nothing to look at, so nothing is marked drawn
    uint32_t& mask = picture.sliceMasks()[frame];
    const int64_t bandStarts[4] = {0, top, frameHeight - bottom, frameHeight};
    for (int band = 0; band < 3; ++band) {
      const uint32_t bandBits = 0x7u << (3 * band);
      // A band's rows stop being scanned once all three of its bits are cleared.
      for (int64_t y = bandStarts[band]; y < bandStarts[band + 1] && (mask & bandBits) != 0; ++y) {
        const uint32_t* row = picture.row(static_cast<uint32_t>(area.top + y)) + area.left;
        for (int64_t x = 0; x < frameWidth; ++x) {
          if ((row[x] >> 24) == 0)
            continue;
          // Example: frameWidth 10, left 2, right 3 gives columns 0 for x 0–1, 1 for x 2–6 and 2
          // for x 7–9.
          const int column = x < left ? 0 : (x < frameWidth - right ? 1 : 2);
          mask &= ~(1u << (3 * band + column));
        }
      }
    }
  }
}

} // namespace Kelo::Trellis
