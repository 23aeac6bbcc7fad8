#pragma once
// The canvas widgets are painted into: a picture in device pixels behind a logical coordinate
// system. Each logical coordinate is multiplied by the display scale and rounded to nearest
// (halves away from zero) on its own, so neighbouring rectangles share their edges at any scale.
// Lines at scales other than 1 are stroked anti-aliased, as wide as one logical pixel.

#include "trellis/paint/Canvas.h"

#include <memory>

namespace Kelo::Trellis {

class BackgroundDrawingCanvas : public Canvas {
public:
  // A canvas over a new, empty picture of its own, at scale 1.
  BackgroundDrawingCanvas();
  // A canvas over someone else's picture, with drawing coordinates moved by the base origin.
  // Size and scale changes do not reallocate it.
  BackgroundDrawingCanvas(Facet::Picture& target, CanvasPoint baseOrigin);
  ~BackgroundDrawingCanvas() override;
  BackgroundDrawingCanvas(const BackgroundDrawingCanvas&) = delete;
  BackgroundDrawingCanvas& operator=(const BackgroundDrawingCanvas&) = delete;

  void setHasAlpha(bool hasAlpha) override;
  void clearClip() override;
  void setClip(const Facet::Rect& rect) override;
  void resetOrigin() override;
  void setOrigin(CanvasPoint origin) override;
  CanvasPoint getOrigin() const override;
  void setSize(CanvasSize size) override;
  void fill(uint32_t value) override;
  void blendPixel(CanvasPoint point, uint32_t colour) override;
  void drawLine(CanvasPoint from, CanvasPoint to, uint32_t colour) override;
  void drawVerticalLine(CanvasPoint start, int32_t length, uint32_t colour) override;
  void drawHorizontalLine(CanvasPoint start, int32_t length, uint32_t colour) override;
  void drawLineF(float x1, float y1, float x2, float y2, uint32_t colour) override;
  void frameRect(const Facet::Rect& rect, uint32_t colour) override;
  void fillRect(const Facet::Rect& rect, uint32_t colour) override;
  void clearRect(const Facet::Rect& rect, uint32_t value) override;
  void invertRect(const Facet::Rect& rect) override;
  void drawPicture(CanvasPoint point, const PicturePtr& picture, uint32_t frame, const Facet::Rect* part,
                   bool blend) override;
  void drawPicture(CanvasPoint point, LazyPicture& picture, uint32_t frame, const Facet::Rect* part,
                   bool blend) override;
  void drawPicture(const Facet::Rect& rect, const PicturePtr& picture, uint32_t frame, const Facet::Rect* clip,
                   bool blend) override;
  void drawPicture(const Facet::Rect& rect, LazyPicture& picture, uint32_t frame, const Facet::Rect* clip,
                   bool blend) override;
  void drawDyedPicture(const Facet::Rect& rect, uint32_t colour, const PicturePtr& mask, uint32_t frame,
                       const Facet::Rect* clip) override;
  void drawDyedPicture(const Facet::Rect& rect, uint32_t colour, LazyPicture& mask, uint32_t frame,
                       const Facet::Rect* clip) override;
  void drawText(std::string_view text, const Facet::Rect& rect, Facet::Font& font, uint32_t colour, uint32_t flags,
                bool vertical) override;
  void setScale(float scale) override;
  float getScale() const override { return m_scale; }
  Facet::Picture& getPicture() override { return *m_target; }
  uint32_t* getPixels() override { return m_target->pixels(); }

  CanvasSize getSize() const { return m_size; }

private:
  int32_t scaled(int32_t coordinate) const;
  Facet::Rect scaled(const Facet::Rect& rect) const;
  // Allocates the owned picture for the logical size at the current scale, cleared to 0.
  void reallocate();
  void strokeLine(double x1, double y1, double x2, double y2, uint32_t colour);
  void drawVerticalText(std::string_view text, const Facet::Rect& rect, Facet::Font& font, uint32_t colour,
                        uint32_t flags);

  // Null when the target belongs to someone else.
  std::unique_ptr<Facet::Picture> m_ownedTarget;
  Facet::Picture* m_target;
  CanvasPoint m_baseOrigin;
  CanvasPoint m_offset;
  CanvasSize m_size;
  // Vertical text is laid out here, turned by a quarter.
  std::unique_ptr<Facet::Picture> m_scratch;
  float m_scale = 1.0f;
};

} // namespace Kelo::Trellis
