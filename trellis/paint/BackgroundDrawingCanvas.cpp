/*
 * Draws widgets into a Facet::Picture, either one the canvas owns and reallocates on size or scale
 * changes, or a borrowed one whose size it leaves alone. Every logical coordinate goes through
 * scaled before reaching the picture. The origin is kept as the base origin plus a scaled offset
 * and is written to the picture whenever either changes. At scale 1, lines use the picture's own
 * routines and otherwise strokeSegment; LazyPicture arguments are resolved for the current scale
 * before drawing.
 */
#include "trellis/paint/BackgroundDrawingCanvas.h"

#include "facet/text/Font.h"
#include "trellis/LazyPicture.h"
#include "trellis/paint/AntiAliasedStroke.h"

#include <algorithm>
#include <cmath>

namespace Kelo::Trellis {

namespace {

Facet::ePictureCombine combineFor(bool blend)
{
  return blend ? Facet::ePictureCombine::eBlendUsingAlpha : Facet::ePictureCombine::eCopySource;
}

int32_t roundedProduct(double value, double scale)
{
  // std::lround rounds halves away from zero: 3 at scale 1.5 is 4.5, giving 5, and -3 gives -5.
  return static_cast<int32_t>(std::lround(value * scale));
}

} // namespace

// m_ownedTarget is declared before m_target, so it is built first and m_target can take its
// address.
BackgroundDrawingCanvas::BackgroundDrawingCanvas()
    : m_ownedTarget(std::make_unique<Facet::Picture>()), m_target(m_ownedTarget.get())
{
}

BackgroundDrawingCanvas::BackgroundDrawingCanvas(Facet::Picture& target, CanvasPoint baseOrigin)
    : m_target(&target), m_baseOrigin(baseOrigin)
{
  // The base origin is applied as given and never scaled; later offsets are added to it.
  m_target->setOrigin(baseOrigin.x, baseOrigin.y);
}

BackgroundDrawingCanvas::~BackgroundDrawingCanvas() = default;

int32_t BackgroundDrawingCanvas::scaled(int32_t coordinate) const
{
  return roundedProduct(coordinate, m_scale);
}

Facet::Rect BackgroundDrawingCanvas::scaled(const Facet::Rect& rect) const
{
  // Each edge is scaled on its own. At scale 1.5, [0, 3) and [3, 6) become [0, 5) and [5, 9),
  // still meeting at 5.
  return {scaled(rect.left), scaled(rect.top), scaled(rect.right), scaled(rect.bottom)};
}

void BackgroundDrawingCanvas::setHasAlpha(bool hasAlpha)
{
  m_target->setHasAlpha(hasAlpha);
}

void BackgroundDrawingCanvas::clearClip()
{
  m_target->clearClip();
}

void BackgroundDrawingCanvas::setClip(const Facet::Rect& rect)
{
  m_target->setClip(scaled(rect));
}

void BackgroundDrawingCanvas::resetOrigin()
{
  m_offset = {};
  m_target->setOrigin(m_baseOrigin.x, m_baseOrigin.y);
}

void BackgroundDrawingCanvas::setOrigin(CanvasPoint origin)
{
  m_offset = {scaled(origin.x), scaled(origin.y)};
  m_target->setOrigin(m_baseOrigin.x + m_offset.x, m_baseOrigin.y + m_offset.y);
}

CanvasPoint BackgroundDrawingCanvas::getOrigin() const
{
  // Undoes the scaling by rounding again: origin 3 at scale 1.5 is stored as 5, and 5 / 1.5 = 3.33
  // reads back as 3.
  return {roundedProduct(m_offset.x, 1.0 / m_scale), roundedProduct(m_offset.y, 1.0 / m_scale)};
}

void BackgroundDrawingCanvas::setSize(CanvasSize size)
{
  // A borrowed target keeps its own size, and the new size is not even recorded. An unchanged size
  // skips the reallocation.
  if (!m_ownedTarget || size == m_size)
    return;
  m_size = size;
  reallocate();
}

void BackgroundDrawingCanvas::setScale(float scale)
{
  // The scale changes the coordinate mapping for either target, but only an owned one is
  // reallocated.
  if (scale == m_scale)
    return;
  m_scale = scale;
  if (m_ownedTarget)
    reallocate();
}

void BackgroundDrawingCanvas::reallocate()
{
  // Negative scaled sizes become 0. Size 100 × 50 at scale 1.25 gives 125 × 63 device pixels, with
  // 62.5 rounding up.
  const auto device = [this](int32_t logical) { return static_cast<uint32_t>(std::max(0, scaled(logical))); };
  // A fresh allocation every time: the old contents are meaningless at the new size or scale.
  m_target->allocate(device(m_size.width), device(m_size.height), true);
  m_target->fill(0);
  // allocate put the picture's origin back to (0, 0); the offset follows it.
  m_offset = {};
}

void BackgroundDrawingCanvas::fill(uint32_t value)
{
  m_target->fill(value);
}

void BackgroundDrawingCanvas::blendPixel(CanvasPoint point, uint32_t colour)
{
  // Only the one device pixel at the scaled point is blended, whatever the scale, and only inside
  // the effective clip.
  const int32_t x = scaled(point.x);
  const int32_t y = scaled(point.y);
  const Facet::Rect clip = m_target->effectiveClip();
  if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
    m_target->blendPixel(x, y, colour);
}

void BackgroundDrawingCanvas::drawLine(CanvasPoint from, CanvasPoint to, uint32_t colour)
{
  if (m_scale == 1.0f) {
    m_target->drawLine(from.x, from.y, to.x, to.y, colour);
    return;
  }
  // The stroke runs between the rounded endpoints and is m_scale device pixels wide, one logical
  // pixel.
  strokeLine(scaled(from.x), scaled(from.y), scaled(to.x), scaled(to.y), colour);
}

void BackgroundDrawingCanvas::drawVerticalLine(CanvasPoint start, int32_t length, uint32_t colour)
{
  if (m_scale == 1.0f) {
    m_target->drawVerticalLine(start.x, start.y, length, colour);
    return;
  }
  const double x = scaled(start.x);
  const double y = scaled(start.y);
  // The start is rounded but the length is scaled exactly: start y 3 and length 2 at scale 1.5
  // stroke from 5 to 8.
  strokeLine(x, y, x, y + static_cast<double>(length) * m_scale, colour);
}

void BackgroundDrawingCanvas::drawHorizontalLine(CanvasPoint start, int32_t length, uint32_t colour)
{
  if (m_scale == 1.0f) {
    m_target->drawHorizontalLine(start.x, start.y, length, colour);
    return;
  }
  const double x = scaled(start.x);
  const double y = scaled(start.y);
  strokeLine(x, y, x + static_cast<double>(length) * m_scale, y, colour);
}

void BackgroundDrawingCanvas::drawLineF(float x1, float y1, float x2, float y2, uint32_t colour)
{
  // The picture has no line between fractional points of its own; the stroke, one device pixel
  // wide at scale 1, serves every scale.
  strokeLine(double{x1} * m_scale, double{y1} * m_scale, double{x2} * m_scale, double{y2} * m_scale, colour);
}

void BackgroundDrawingCanvas::strokeLine(double x1, double y1, double x2, double y2, uint32_t colour)
{
  DETAIL::strokeSegment(*m_target, x1, y1, x2, y2, m_scale, colour);
}

void BackgroundDrawingCanvas::frameRect(const Facet::Rect& rect, uint32_t colour)
{
  const Facet::Rect r = scaled(rect);
  m_target->frameRect(r.left, r.top, r.width(), r.height(), colour);
}

void BackgroundDrawingCanvas::fillRect(const Facet::Rect& rect, uint32_t colour)
{
  const Facet::Rect r = scaled(rect);
  m_target->fillRect(r.left, r.top, r.width(), r.height(), colour);
}

void BackgroundDrawingCanvas::clearRect(const Facet::Rect& rect, uint32_t value)
{
  m_target->clearRect(scaled(rect), value);
}

void BackgroundDrawingCanvas::invertRect(const Facet::Rect& rect)
{
  // Clipping first keeps the loops inside the effective clip. Translating by the picture's origin
  // then turns drawing coordinates into row and column indices.
  const Facet::Rect area = scaled(rect).intersected(m_target->effectiveClip());
  if (area.isEmpty() || !m_target->hasPixels())
    return;
  const Facet::Rect pixels = area.translated(m_target->originX(), m_target->originY());
  for (int32_t y = pixels.top; y < pixels.bottom; ++y) {
    uint32_t* row = m_target->row(static_cast<uint32_t>(y));
    // XOR flips the colour bytes and leaves the top (alpha) byte alone. 0xFF102030 becomes
    // 0xFFEFDFCF, and a second call restores it.
    for (int32_t x = pixels.left; x < pixels.right; ++x)
      row[x] ^= 0x00FFFFFFu;
  }
}

void BackgroundDrawingCanvas::drawPicture(CanvasPoint point, const PicturePtr& picture, uint32_t frame,
                                          const Facet::Rect* part, bool blend)
{
  if (!picture || !picture->hasPixels())
    return;
  // Frames past the last are drawn as the last.
  frame = std::min(frame, picture->effectiveFrameCount() - 1);
  Facet::Rect area = picture->frameRect(frame);
  if (part != nullptr) {
    const Facet::Rect inFrame = scaled(*part);
    // part is relative to the frame. Frame (40, 0)-(80, 40) with part (2, 2)-(10, 10) at scale 2
    // gives (44, 4)-(60, 20) in the picture.
    area = inFrame.translated(area.left, area.top);
  }
  if (area.left >= static_cast<int32_t>(picture->width()) || area.top >= static_cast<int32_t>(picture->height()))
    return;
  m_target->composeArea(scaled(point.x), scaled(point.y), *picture, area, combineFor(blend));
}

void BackgroundDrawingCanvas::drawPicture(CanvasPoint point, LazyPicture& picture, uint32_t frame,
                                          const Facet::Rect* part, bool blend)
{
  drawPicture(point, picture.resolve(m_scale), frame, part, blend);
}

void BackgroundDrawingCanvas::drawPicture(const Facet::Rect& rect, const PicturePtr& picture, uint32_t frame,
                                          const Facet::Rect* clip, bool blend)
{
  if (!picture)
    return;
  const Facet::Rect scaledClip = clip != nullptr ? scaled(*clip) : Facet::Rect{};
  m_target->drawPicture(scaled(rect), *picture, frame, clip != nullptr ? &scaledClip : nullptr, combineFor(blend));
}

void BackgroundDrawingCanvas::drawPicture(const Facet::Rect& rect, LazyPicture& picture, uint32_t frame,
                                          const Facet::Rect* clip, bool blend)
{
  drawPicture(rect, picture.resolve(m_scale), frame, clip, blend);
}

void BackgroundDrawingCanvas::drawDyedPicture(const Facet::Rect& rect, uint32_t colour, const PicturePtr& mask,
                                              uint32_t frame, const Facet::Rect* clip)
{
  if (!mask)
    return;
  m_target->drawDyedPicture(scaled(rect), colour, *mask, frame, clip);
}

void BackgroundDrawingCanvas::drawDyedPicture(const Facet::Rect& rect, uint32_t colour, LazyPicture& mask,
                                              uint32_t frame, const Facet::Rect* clip)
{
  drawDyedPicture(rect, colour, mask.resolve(m_scale), frame, clip);
}

void BackgroundDrawingCanvas::drawText(std::string_view text, const Facet::Rect& rect, Facet::Font& font,
                                       uint32_t colour, uint32_t flags, bool vertical)
{
  // The font takes the canvas scale before either path draws.
  font.setScale(m_scale);
  if (vertical)
    drawVerticalText(text, scaled(rect), font, colour, flags);
  else
    font.drawText(*m_target, scaled(rect), text, colour, flags, 0);
}

} // namespace Kelo::Trellis
