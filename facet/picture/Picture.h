#pragma once
// The one pixel image of the user interface: 32-bit 0xAARRGGBB pixels (bytes B, G, R, A),
// straight alpha, rows top-down with a stride of width × 4. A 40-byte prefix sits in front of
// the pixels in the same allocation, so the presentation path can hand both to the platform as
// one bitmap without copying.
//
// Drawing coordinates are translated by the origin; the clip rectangle is in drawing
// coordinates. Pictures are shared as std::shared_ptr<const Picture> once decoded.

#include "facet/geometry/Rect.h"
#include "facet/picture/PictureProperties.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kelo::Orbis {
class Stream;
}

namespace Kelo::Facet {

enum class ePictureCombine { eCopySource, eBlendUsingAlpha, eDyeUsingAlphaMask };

class Picture : public PictureProperties {
public:
  static constexpr size_t kPrefixSize = 40;

  // Bits of the per-frame masks of nine-slice areas to leave out.
  enum eSliceArea : uint32_t {
    eTopLeft = 1u << 0,
    eTop = 1u << 1,
    eTopRight = 1u << 2,
    eLeft = 1u << 3,
    eCentre = 1u << 4,
    eRight = 1u << 5,
    eBottomLeft = 1u << 6,
    eBottom = 1u << 7,
    eBottomRight = 1u << 8,
  };

  // Saves origin and clip, clips to a rectangle (when given) intersected with the current clip,
  // and restores both when it ends.
  class ClipScope {
  public:
    ClipScope(Picture& picture, const Rect* clip);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

  private:
    Picture& m_picture;
    bool m_wasClipped;
    Rect m_clip;
    int32_t m_originX;
    int32_t m_originY;
  };

  Picture() = default;
  ~Picture() override = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Makes room for width × height pixels after the prefix. Reallocates (exactly) when the size
  // grows or `always` is set, keeps a larger allocation otherwise. False, with no allocation,
  // when memory runs out or the size cannot be represented.
  virtual bool ensureBuffer(uint32_t width, uint32_t height, bool always);

  // ensureBuffer, then takes the size; the clip goes off and the origin back to (0, 0). The
  // pixels are undefined afterwards.
  bool allocate(uint32_t width, uint32_t height, bool always = false);

  // Decodes PNG, then JPEG, then TGA from the stream's position; the first that works wins.
  // On failure the picture's state is unspecified.
  bool load(Orbis::Stream& stream, bool detectAlpha);

  // A resized copy (round(size × factor), halves away from zero) with the same properties,
  // the fixed borders scaled and rounded.
  std::shared_ptr<Picture> scaled(float factor, bool nearestNeighbour) const;

  void fill(uint32_t pixel);
  void flipVertically();

  uint32_t width() const { return m_width; }
  uint32_t height() const { return m_height; }
  bool hasPixels() const { return m_pixels != nullptr && m_width > 0 && m_height > 0; }
  uint32_t* pixels() { return m_pixels; }
  const uint32_t* pixels() const { return m_pixels; }
  uint32_t* row(uint32_t y) { return m_pixels + size_t{y} * m_width; }
  const uint32_t* row(uint32_t y) const { return m_pixels + size_t{y} * m_width; }
  uint32_t pixel(uint32_t x, uint32_t y) const { return row(y)[x]; }
  // The prefix followed by the pixels.
  uint8_t* allocation() { return m_allocation.get(); }
  size_t allocationSize() const { return m_allocationSize; }

  uint32_t frameWidth() const;
  uint32_t frameHeight() const;
  // Frame n (not limited) in picture coordinates.
  Rect frameRect(uint32_t frame) const;

  // Per-frame masks of nine-slice areas to leave out (eSliceArea bits); frames without an entry
  // leave nothing out.
  std::vector<uint32_t>& sliceMasks() { return m_sliceMasks; }
  const std::vector<uint32_t>& sliceMasks() const { return m_sliceMasks; }
  uint32_t sliceMask(uint32_t frame) const { return frame < m_sliceMasks.size() ? m_sliceMasks[frame] : 0; }

  bool opaqueTarget() const { return m_opaqueTarget; }
  void setOpaqueTarget(bool opaque) { m_opaqueTarget = opaque; }

  // Drawing state.
  int32_t originX() const { return m_originX; }
  int32_t originY() const { return m_originY; }
  void setOrigin(int32_t x, int32_t y);
  bool clipped() const { return m_clipped; }
  const Rect& clipRect() const { return m_clip; }
  // Intersected with the bounds; the empty rectangle when they do not overlap.
  void setClip(const Rect& clip);
  void clearClip();
  // The picture in drawing coordinates.
  Rect bounds() const;
  // The clip when one is set, else the bounds; always inside the bounds.
  Rect effectiveClip() const;

  // Primitives. Colours are pixel values; see the pixel rule in PictureDrawing.cpp.
  void blendPixel(int32_t x, int32_t y, uint32_t colour); // not clipped, but kept inside the picture
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
  void drawHorizontalLine(int32_t x, int32_t y, int32_t length, uint32_t colour);
  void drawVerticalLine(int32_t x, int32_t y, int32_t length, uint32_t colour);
  void frameRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
  void fillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour);
  // Writes the value without blending or clipping (but never outside the picture).
  void clearRect(const Rect& rect, uint32_t value);

  // Composes frame `frame` of `source` into `destination`: at natural size at its top-left
  // corner, or nine-sliced when the source has fixed borders. `clip`, when given, limits it.
  void drawPicture(const Rect& destination, const Picture& source, uint32_t frame, const Rect* clip,
                   ePictureCombine combine = ePictureCombine::eCopySource);
  // The mask's alpha, scaled by the colour's alpha, blends the colour over the destination.
  void drawDyedPicture(const Rect& destination, uint32_t colour, const Picture& mask, uint32_t frame, const Rect* clip);
  // Composes the source area (picture coordinates of the source) with its top-left corner at
  // drawing position (x, y), clipped by the effective clip.
  void composeArea(int32_t x, int32_t y, const Picture& source, const Rect& area, ePictureCombine combine,
                   uint32_t dyeColour = 0);

private:
  void fillSpan(uint32_t* target, size_t count, uint32_t colour);
  void drawPictureWith(const Rect& destination, const Picture& source, uint32_t frame, const Rect* clip,
                       ePictureCombine combine, uint32_t dyeColour);
  void drawFrameNineSliced(const Rect& destination, const Picture& source, const Rect& frame, uint32_t mask,
                           ePictureCombine combine, uint32_t dyeColour);
  void tileArea(const Rect& area, const Picture& source, const Rect& strip, ePictureCombine combine,
                uint32_t dyeColour);

  std::unique_ptr<uint8_t[]> m_allocation;
  uint32_t* m_pixels = nullptr;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  size_t m_allocationSize = 0;
  bool m_opaqueTarget = false;
  bool m_clipped = false;
  Rect m_clip;
  int32_t m_originX = 0;
  int32_t m_originY = 0;
  std::vector<uint32_t> m_sliceMasks;
};

} // namespace Kelo::Facet
