// Painting of the platform object: invalidation, paint events with the dirty rectangle, and
// layered presentation with premultiplied pixels.
#include "facet/geometry/Region.h"
#include "facet/loop/EventTypes.h"
#include "facet/picture/Picture.h"
#include "facet/window/WindowImpl.h"

#include <algorithm>
#include <cmath>

namespace Kelo::Facet::DETAIL {

namespace {
// Rounds to the nearest integer, halves away from zero. For example, 3 at scale 1.5 gives 4.5,
// which becomes 5.
int32_t scaled(int32_t value, float scale)
{
  return static_cast<int32_t>(std::lround(double(value) * scale));
}
} // namespace

// Non-integral mode always gives 1. Otherwise the DPI ratio to 96 is rounded up: 144 dpi gives
// 1.5, which becomes 2, and 96 dpi gives 1.
float pictureScaleForDpi(uint32_t dpi, bool dpiAware, bool integral)
{
  if (!integral)
    return 1.0f;
  const float coordinate = dpiAware ? float(dpi) / 96.0f : 1.0f;
  return std::ceil(coordinate);
}

void premultiply(const Picture& picture, std::vector<uint32_t>& pixels)
{
  // The buffer is sized even when the picture has no pixels. The division truncates, so 0x80FF0000
  // becomes alpha 128, red 255 × 128 / 255 = 128, giving 0x80800000.
  pixels.resize(size_t(picture.width()) * picture.height());
  if (!picture.hasPixels())
    return;
  const uint32_t* in = picture.pixels();
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = in[i];
    const uint32_t a = p >> 24;
    const uint32_t r = ((p >> 16) & 0xFF) * a / 255;
    const uint32_t g = ((p >> 8) & 0xFF) * a / 255;
    const uint32_t b = (p & 0xFF) * a / 255;
    pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
}

void WindowImpl::invalidate(const Rect& logical)
{
  if (!m_native)
    return;
  const float s = coordinateScale();
  m_native->invalidate(
      {scaled(logical.left, s), scaled(logical.top, s), scaled(logical.right, s), scaled(logical.bottom, s)});
}

void WindowImpl::invalidateRegion(const Region& logical)
{
  for (const Rect& rect : logical.rects())
    invalidate(rect);
}

void WindowImpl::invalidateAll()
{
  if (!m_native)
    return;
  // The whole client area is invalidated in native pixels from its own origin, not in logical
  // units.
  const Rect client = m_native->frame(true);
  m_native->invalidate({0, 0, client.width(), client.height()});
}

void WindowImpl::presentLayered(const Picture& picture)
{
  if (!m_native || !picture.hasPixels())
    return;
  std::vector<uint32_t> pixels;
  premultiply(picture, pixels);
  m_native->presentLayered(pixels.data(), picture.width(), picture.height());
}

void WindowImpl::windowExposed(const Rect& area, bool last)
{
  BusyScope busy(this);
  // Exposures are merged into one bounding rectangle, which is painted once when the last one of
  // the batch arrives.
  if (!area.isEmpty()) {
    m_dirty = m_dirty.isEmpty() ? area
                                : Rect{std::min(m_dirty.left, area.left), std::min(m_dirty.top, area.top),
                                       std::max(m_dirty.right, area.right), std::max(m_dirty.bottom, area.bottom)};
  }
  // Without a context the dirty rectangle is kept and grows with later exposures.
  if (!last || m_dirty.isEmpty() || !m_context)
    return;
  const Rect dirty = m_dirty;
  // The rectangle is cleared before the paint event, so layered windows also drop it unpainted.
  m_dirty = {};
  // Layered windows are shown through presentLayered only.
  if (m_facade && m_facade->layered())
    return;
  m_context->beginPaint(dirty, pictureScale(), coordinateScale());
  tPaintData paint{m_context.get(), dirty};
  sendEvent(EventType::WindowPaint, &paint, false);
  // m_context is tested again because the paint event's handling may have released it.
  if (m_context)
    m_context->endPaint();
}

} // namespace Kelo::Facet::DETAIL
