#pragma once
// The drawing interface widget painters use. Every coordinate, size and rectangle is logical; an
// implementation multiplies each coordinate (each edge of a rectangle separately, each end of a
// line) by its scale and rounds to nearest before it reaches pixels. Rectangles are right- and
// bottom-exclusive.

#include "facet/geometry/Rect.h"
#include "facet/picture/Picture.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Kelo::Facet {
class Font;
}

namespace Kelo::Trellis {

class LazyPicture;

struct CanvasPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const CanvasPoint&) const = default;
};

struct CanvasSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const CanvasSize&) const = default;
};

class Canvas {
public:
  using PicturePtr = std::shared_ptr<const Facet::Picture>;

  virtual ~Canvas() = default;

  virtual void setHasAlpha(bool hasAlpha) = 0;
  // No clip: the whole picture.
  virtual void clearClip() = 0;
  virtual void setClip(const Facet::Rect& rect) = 0;
  virtual void resetOrigin() = 0;
  virtual void setOrigin(CanvasPoint origin) = 0;
  virtual CanvasPoint getOrigin() const = 0;
  // Reallocates and clears the target when the logical size changes (owned targets only).
  virtual void setSize(CanvasSize size) = 0;
  virtual void fill(uint32_t value) = 0;
  virtual void blendPixel(CanvasPoint point, uint32_t colour) = 0;
  virtual void drawLine(CanvasPoint from, CanvasPoint to, uint32_t colour) = 0;
  virtual void drawVerticalLine(CanvasPoint start, int32_t length, uint32_t colour) = 0;
  virtual void drawHorizontalLine(CanvasPoint start, int32_t length, uint32_t colour) = 0;
  virtual void drawLineF(float x1, float y1, float x2, float y2, uint32_t colour) = 0;
  virtual void frameRect(const Facet::Rect& rect, uint32_t colour) = 0;
  virtual void fillRect(const Facet::Rect& rect, uint32_t colour) = 0;
  virtual void clearRect(const Facet::Rect& rect, uint32_t value) = 0;
  // Inverts the colour channels inside the rectangle (within the clip); alpha stays.
  virtual void invertRect(const Facet::Rect& rect) = 0;
  // At natural size, top-left corner at the point; `part` (logical) selects an area of the frame.
  virtual void drawPicture(CanvasPoint point, const PicturePtr& picture, uint32_t frame, const Facet::Rect* part,
                           bool blend) = 0;
  virtual void drawPicture(CanvasPoint point, LazyPicture& picture, uint32_t frame, const Facet::Rect* part,
                           bool blend) = 0;
  // Into the rectangle: natural size, or nine slices for pictures with fixed borders.
  virtual void drawPicture(const Facet::Rect& rect, const PicturePtr& picture, uint32_t frame, const Facet::Rect* clip,
                           bool blend) = 0;
  virtual void drawPicture(const Facet::Rect& rect, LazyPicture& picture, uint32_t frame, const Facet::Rect* clip,
                           bool blend) = 0;
  // The mask's alpha dyes the colour into the rectangle; `clip` is in picture pixels.
  virtual void drawDyedPicture(const Facet::Rect& rect, uint32_t colour, const PicturePtr& mask, uint32_t frame,
                               const Facet::Rect* clip) = 0;
  virtual void drawDyedPicture(const Facet::Rect& rect, uint32_t colour, LazyPicture& mask, uint32_t frame,
                               const Facet::Rect* clip) = 0;
  // `flags` are the font's alignment flags; vertical text runs from bottom to top.
  virtual void drawText(std::string_view text, const Facet::Rect& rect, Facet::Font& font, uint32_t colour,
                        uint32_t flags, bool vertical) = 0;
  virtual void setScale(float scale) = 0;
  virtual float getScale() const = 0;
  virtual Facet::Picture& getPicture() = 0;
  virtual uint32_t* getPixels() = 0;
};

} // namespace Kelo::Trellis
