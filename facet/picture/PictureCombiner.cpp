/*
 * Combines one clipped row of source pixels into a destination row, in three ways that
 * PictureCombiner::combine selects through its template argument. CopySource replaces or
 * alpha-mixes pixels. BlendUsingAlpha and DyeUsingAlphaMask both go through blendTowards, which
 * mixes the colour channels by a weight of 0..255 and leaves the destination's alpha alone.
 * normalise turns the product of two 0..255 values back into that range.
 */
#include "facet/picture/PictureCombiner.h"

#include "facet/picture/PixelRoutines.h"

#include <cstring>

namespace Kelo::Facet::PictureCombinerFunctors {

namespace {

inline uint32_t normalise(uint32_t t)
{
  // Approximates t / 255 for t up to 255·255: t = 65025 gives (65025 + 254 + 1) >> 8 = 255, and t
  // = 0 gives 0.
  return (t + (t >> 8) + 1) >> 8;
}

// Each colour channel: blend(d, y, w); the alpha of d is kept.
inline uint32_t blendTowards(uint32_t d, uint32_t y, uint32_t w)
{
  uint32_t result = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    // w = 255 gives back y's channel exactly: y = 200 gives t = 51000 and normalise(51000) = 200.
    const uint32_t t = ((y >> shift) & 0xFF) * w + ((d >> shift) & 0xFF) * (255 - w);
    result |= normalise(t) << shift;
  }
  return result;
}

} // namespace

void CopySource::combineRow(uint32_t* destination, const uint32_t* source, size_t count, const Picture& target,
                            const Picture& picture, const void*)
{
  if (!picture.hasAlpha()) {
    // Pixels are 32 bits, so count·4 bytes; the source's alpha byte is copied too.
    std::memcpy(destination, source, count * 4);
    return;
  }
  // target is the destination picture and picture is the source.
  if (!target.opaqueTarget() && !picture.opaqueTarget()) {
    DETAIL::overPixels(destination, source, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const uint32_t s = source[i];
    const uint32_t as = s >> 24;
    if (as == 255) {
      destination[i] = s;
    } else if (as != 0) {
      const uint32_t d = destination[i];
      uint32_t result = as << 24;
      // The >> 8 divides by 256: s = 255, as = 128, d = 0 gives 32640 >> 8 = 127.
      for (int shift = 0; shift < 24; shift += 8)
        result |= ((((s >> shift) & 0xFF) * as + ((d >> shift) & 0xFF) * (255 - as)) >> 8) << shift;
      destination[i] = result;
    }
  }
}

void BlendUsingAlpha::combineRow(uint32_t* destination, const uint32_t* source, size_t count, const Picture&,
                                 const Picture&, const void*)
{
  for (size_t i = 0; i < count; ++i) {
    const uint32_t d = destination[i];
    // A destination alpha of 0 gives w = 0, leaving the colour unchanged; as = 255 and ad = 128
    // give w = 128.
    const uint32_t w = normalise((source[i] >> 24) * (d >> 24));
    destination[i] = blendTowards(d, source[i], w);
  }
}

void DyeUsingAlphaMask::combineRow(uint32_t* destination, const uint32_t* source, size_t count, const Picture&,
                                   const Picture&, const void* data)
{
  // data must point to a uint32_t dye colour; composeBounded passes the address of its dyeColour.
  const uint32_t colour = *static_cast<const uint32_t*>(data);
  const uint32_t ak = colour >> 24;
  if (ak == 0)
    return;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t w = normalise((source[i] >> 24) * ak);
    // The dye's own alpha only scales the weight; the pixel keeps its alpha.
    destination[i] = blendTowards(destination[i], colour, w);
  }
}

} // namespace Kelo::Facet::PictureCombinerFunctors
