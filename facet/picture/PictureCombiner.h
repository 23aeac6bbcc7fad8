#pragma once
// The three ways of putting source pixels onto a destination picture. Each functor combines one
// row; PictureCombiner walks the rows of an area that is already clipped.
//
// blend(x, y, w) below means, per colour channel, t = y·w + x·(255 − w), (t + ⌊t/256⌋ + 1) >> 8.

#include "facet/picture/Picture.h"

#include <cstddef>
#include <cstdint>

namespace Kelo::Facet {

namespace PictureCombinerFunctors {

// A source without alpha is copied as it is (alpha included). With alpha: straight-alpha "over"
// when neither picture is an opaque target; otherwise alpha 255 copies, 0 leaves the pixel, and
// anything between gives (s·as + d·(255 − as)) >> 8 with the source's alpha.
struct CopySource {
  static void combineRow(uint32_t* destination, const uint32_t* source, size_t count, const Picture& target,
                         const Picture& picture, const void* data);
};

// w = as·ad normalised to 0..255; each colour channel becomes blend(d, s, w); alpha stays ad.
struct BlendUsingAlpha {
  static void combineRow(uint32_t* destination, const uint32_t* source, size_t count, const Picture& target,
                         const Picture& picture, const void* data);
};

// The source is only a mask. With dye colour k (alpha ak): w = as·ak normalised; each colour
// channel becomes blend(d, k, w); alpha stays ad.
struct DyeUsingAlphaMask {
  static void combineRow(uint32_t* destination, const uint32_t* source, size_t count, const Picture& target,
                         const Picture& picture, const void* data);
};

} // namespace PictureCombinerFunctors

template <class TOperation> class PictureCombiner {
public:
  // `data` points to the operation's data (the dye colour); the other operations ignore it.
  PictureCombiner(Picture& destination, const void* data) : m_destination(destination), m_data(data) {}
  virtual ~PictureCombiner() = default;
  PictureCombiner(const PictureCombiner&) = delete;
  PictureCombiner& operator=(const PictureCombiner&) = delete;

  // Combines `area` of the source (inside it) at pixel (x, y) of the destination (the whole
  // area inside it).
  void combine(uint32_t x, uint32_t y, const Picture& source, const Rect& area) const
  {
    const auto width = static_cast<size_t>(area.width());
    for (int32_t row = 0; row < area.height(); ++row)
      TOperation::combineRow(m_destination.row(y + static_cast<uint32_t>(row)) + x,
                             source.row(static_cast<uint32_t>(area.top + row)) + area.left, width, m_destination,
                             source, m_data);
  }

private:
  Picture& m_destination;
  const void* m_data;
};

} // namespace Kelo::Facet
