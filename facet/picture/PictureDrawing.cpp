// Drawing state (origin, clip) and the primitives.
//
// Pixel rule for a colour c with alpha a written onto pixel d:
//   a = 255: the pixel becomes c;  a = 0: nothing changes;
//   opaque targets: each colour channel (c·a + d·(256 − a)) >> 8, alpha 0 (it is never shown);
//   other targets: straight-alpha "over" (DETAIL::overPixel).
// On other targets, a rectangle of a translucent colour goes to the vectorised "over" in one call.
#include "facet/picture/Picture.h"
#include "facet/picture/PixelRoutines.h"

#include <algorithm>
#include <cstdlib>

namespace Kelo::Facet {

namespace {

// Divides by 256 with the weight 256 − a: a = 128, c = 255, d = 0 gives 32640 >> 8 = 127. Alpha
// comes out 0.
uint32_t blendOpaqueTarget(uint32_t d, uint32_t c)
{
  const uint32_t a = c >> 24;
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8)
    result |= ((((c >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (256 - a)) >> 8) << shift;
  return result;
}

// Both extremes skip arithmetic; only alpha 1..254 blends.
uint32_t applyPixelRule(uint32_t d, uint32_t c, bool opaqueTarget)
{
  const uint32_t a = c >> 24;
  if (a == 255)
    return c;
  if (a == 0)
    return d;
  return opaqueTarget ? blendOpaqueTarget(d, c) : DETAIL::overPixel(d, c);
}

bool contains(const Rect& r, int64_t x, int64_t y)
{
  // Half-open: right and bottom are outside.
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

// Saves origin and clip; a new clip is intersected with any current one, so nested scopes can only
// narrow.
Picture::ClipScope::ClipScope(Picture& picture, const Rect* clip)
    : m_picture(picture), m_wasClipped(picture.m_clipped), m_clip(picture.m_clip), m_originX(picture.m_originX),
      m_originY(picture.m_originY)
{
  if (clip != nullptr)
    picture.setClip(picture.m_clipped ? clip->intersected(picture.m_clip) : *clip);
}

Picture::ClipScope::~ClipScope()
{
  // The origin is restored first, because clearClip builds the clip from bounds(), which depends
  // on it.
  m_picture.m_originX = m_originX;
  m_picture.m_originY = m_originY;
  if (m_wasClipped) {
    m_picture.m_clipped = true;
    m_picture.m_clip = m_clip;
  } else {
    m_picture.clearClip();
  }
}

Rect Picture::bounds() const
{
  // The picture in drawing coordinates: 100×100 with origin (5, 5) gives {−5, −5, 95, 95}.
  return Rect{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)}.translated(-m_originX, -m_originY);
}

Rect Picture::effectiveClip() const
{
  return m_clipped ? m_clip.intersected(bounds()) : bounds();
}

void Picture::setOrigin(int32_t x, int32_t y)
{
  // Keeps the clip on the same pixels: a clip left of 10 at origin 0 becomes 6 at origin 4, which
  // is still pixel 10.
  if (m_clipped) {
    const Rect moved = m_clip.translated(m_originX - x, m_originY - y);
    m_originX = x;
    m_originY = y;
    setClip(moved);
  } else {
    m_originX = x;
    m_originY = y;
  }
}

void Picture::setClip(const Rect& clip)
{
  // A clip never extends past the picture.
  m_clip = clip.intersected(bounds());
  m_clipped = true;
}

void Picture::clearClip()
{
  m_clipped = false;
  m_clip = bounds();
}

// No clipping here; target must already point to count valid pixels.
void Picture::fillSpan(uint32_t* target, size_t count, uint32_t colour)
{
  const uint32_t a = colour >> 24;
  if (a == 255) {
    DETAIL::fill32(target, count, colour);
  } else if (m_opaqueTarget) {
    for (size_t i = 0; i < count; ++i)
      target[i] = blendOpaqueTarget(target[i], colour);
  } else {
    DETAIL::overSolid(target, count, colour);
  }
}

void Picture::blendPixel(int32_t x, int32_t y, uint32_t colour)
{
  // 64-bit sums so that adding the origin cannot overflow.
  const int64_t px = int64_t{x} + m_originX;
  const int64_t py = int64_t{y} + m_originY;
  if (!m_pixels || px < 0 || py < 0 || px >= m_width || py >= m_height)
    return;
  uint32_t& d = row(static_cast<uint32_t>(py))[px];
  d = applyPixelRule(d, colour, m_opaqueTarget);
}

void Picture::drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour)
{
  if (!hasPixels() || (colour >> 24) == 0)
    return;
  const Rect clip = effectiveClip();
  // A line whose box misses the clip touches nothing; skipping it bounds the work.
  if (std::max(x1, x2) < clip.left || std::min(x1, x2) >= clip.right || std::max(y1, y2) < clip.top ||
      std::min(y1, y2) >= clip.bottom)
    return;
  // Bresenham in 64-bit, so differences of extreme coordinates fit.
  const int64_t dx = std::abs(int64_t{x2} - x1);
  const int64_t dy = std::abs(int64_t{y2} - y1);
  const int64_t sx = x2 >= x1 ? 1 : -1;
  const int64_t sy = y2 >= y1 ? 1 : -1;
  int64_t x = x1;
  int64_t y = y1;
  auto plot = [&](int64_t px, int64_t py) {
    if (contains(clip, px, py)) {
      // The clip test is in drawing coordinates; the origin is added only to index the pixel.
      uint32_t& d = row(static_cast<uint32_t>(py + m_originY))[px + m_originX];
      d = applyPixelRule(d, colour, m_opaqueTarget);
    }
  };
  // x-major when dx > dy. Each branch plots dx or dy points and never the end point: (0,0)→(3,1)
  // plots (0,0), (1,0), (2,1), and a zero-length line plots nothing.
  if (2 * dy < 2 * dx) {
    int64_t error = 2 * dy - dx;
    for (int64_t i = 0; i < dx; ++i) {
      plot(x, y);
      if (error >= 0) {
        y += sy;
        error -= 2 * dx;
      }
      error += 2 * dy;
      x += sx;
    }
  } else {
    int64_t error = 2 * dx - dy;
    for (int64_t i = 0; i < dy; ++i) {
      plot(x, y);
      if (error >= 0) {
        x += sx;
        error -= 2 * dy;
      }
      error += 2 * dx;
      y += sy;
    }
  }
}

void Picture::drawHorizontalLine(int32_t x, int32_t y, int32_t length, uint32_t colour)
{
  // A negative length runs leftwards: x = 10, length −3 covers 7..9.
  if (length < 0)
    fillRect(x + length, y, -length, 1, colour);
  else
    fillRect(x, y, length, 1, colour);
}

void Picture::drawVerticalLine(int32_t x, int32_t y, int32_t length, uint32_t colour)
{
  if (length < 0) {
    y += length;
    length = -length;
  }
  const Rect line = Rect::fromSize(x, y, 1, length).intersected(effectiveClip());
  // The empty check comes after the intersection, so a line wholly outside the clip costs no pixel
  // access.
  if (!m_pixels || line.isEmpty() || (colour >> 24) == 0)
    return;
  for (int32_t py = line.top; py < line.bottom; ++py) {
    uint32_t& d = row(static_cast<uint32_t>(py + m_originY))[line.left + m_originX];
    d = applyPixelRule(d, colour, m_opaqueTarget);
  }
}

void Picture::frameRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
  if (width <= 0 || height <= 0)
    return;
  drawHorizontalLine(x, y, width, colour);
  // A height of 1 draws one row, not two.
  if (height >= 2)
    drawHorizontalLine(x, y + height - 1, width, colour);
  // Side columns exist only between the top and bottom rows, so a frame 2 high has none.
  if (height >= 3) {
    drawVerticalLine(x, y + 1, height - 2, colour);
    // A one-pixel-wide frame has one column; blending it twice would darken it.
    if (width >= 2)
      drawVerticalLine(x + width - 1, y + 1, height - 2, colour);
  }
}

void Picture::fillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour)
{
  if (!m_pixels || width <= 0 || height <= 0 || (colour >> 24) == 0)
    return;
  const Rect area = Rect::fromSize(x, y, width, height).intersected(effectiveClip());
  if (area.isEmpty())
    return;
  const Rect target = area.translated(m_originX, m_originY);
  uint32_t* const first = row(static_cast<uint32_t>(target.top)) + target.left;
  auto runWidth = static_cast<size_t>(target.width());
  auto rows = static_cast<size_t>(target.height());
  // Full-width rows are contiguous, so they become one run: 100 wide and 20 rows make a single run
  // of 2000.
  if (runWidth == m_width) {
    runWidth *= rows;
    rows = 1;
  }
  // Whole rectangles go to the pixel routines in one call; the opaque-target rule row by row.
  if ((colour >> 24) == 255) {
    // first and the stride m_width let the routines step from one row to the next.
    DETAIL::fillRows(first, m_width, runWidth, rows, colour);
  } else if (!m_opaqueTarget) {
    DETAIL::overSolidRows(first, m_width, runWidth, rows, colour);
  } else {
    for (size_t r = 0; r < rows; ++r)
      fillSpan(first + r * m_width, runWidth, colour);
  }
}

void Picture::clearRect(const Rect& rect, uint32_t value)
{
  if (!m_pixels)
    return;
  // Writes the value as it is, with no blending and no clip: only the picture's own bounds limit
  // it.
  const Rect target = rect.translated(m_originX, m_originY)
                          .intersected(Rect{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)});
  for (int32_t py = target.top; py < target.bottom; ++py)
    DETAIL::fill32(row(static_cast<uint32_t>(py)) + target.left, static_cast<size_t>(target.width()), value);
}

} // namespace Kelo::Facet
