/*
 * Copies a picture to the native window during a paint. beginPaint records the dirty rectangle and
 * both scales. present either copies the dirty part straight through when the picture matches the
 * device size, or stretches the matching picture area with DETAIL::resampleArea. endPaint clears
 * the flag so that present does nothing outside a paint. All pixels leave through the virtual
 * output, which PictureDC overrides to write into its own picture.
 */
#include "facet/draw/DeviceContextImpl.h"

#include "facet/picture/Picture.h"
#include "facet/window/NativeWindow.h"

#include <algorithm>
#include <cmath>

namespace Kelo::Facet {

namespace {
int32_t roundToInt(double value)
{
  return static_cast<int32_t>(std::lround(value));
}
} // namespace

void DeviceContextImpl::beginPaint(const Rect& dirty, float pictureScale, float coordinateScale)
{
  m_painting = true;
  m_dirty = dirty;
  m_pictureScale = pictureScale;
  m_coordinateScale = coordinateScale;
}

void DeviceContextImpl::endPaint()
{
  m_painting = false;
  m_dirty = {};
}

void DeviceContextImpl::present(const Picture& picture)
{
  if (!m_painting || !picture.hasPixels())
    return;
  const auto width = static_cast<int32_t>(picture.width());
  const auto height = static_cast<int32_t>(picture.height());
  // Example: a picture 300 wide at picture scale 2 and coordinate scale 1.5 gives
  // round(300/2)=150, then round(150×1.5)=225 device pixels. 225 differs from 300, so the stretch
  // path below is taken.
  const int32_t deviceWidth = roundToInt(roundToInt(width / double(m_pictureScale)) * double(m_coordinateScale));
  const int32_t deviceHeight = roundToInt(roundToInt(height / double(m_pictureScale)) * double(m_coordinateScale));
  Rect dirty = m_dirty;
  // A rectangle with a 0 right or bottom edge, such as a default Rect, stands for the whole device
  // area.
  if (dirty.right == 0 || dirty.bottom == 0)
    dirty = {0, 0, deviceWidth, deviceHeight};

  // Equal sizes mean picture and device pixels map one to one, so the dirty rectangle, clipped to
  // the picture, is both the source and the destination position.
  if (deviceWidth == width && deviceHeight == height) {
    const Rect source = dirty.intersected({0, 0, width, height});
    if (!source.isEmpty())
      output(picture, source, source.left, source.top);
    return;
  }
  // With the numbers above, factor = 2/1.5 ≈ 1.333, so a dirty rectangle 225 wide maps back to a
  // picture area round(225×1.333)=300 wide.
  const double factor = double(m_pictureScale) / double(m_coordinateScale);
  const Rect area = Rect::fromSize(roundToInt(dirty.left * factor), roundToInt(dirty.top * factor),
                                   roundToInt(dirty.width() * factor), roundToInt(dirty.height() * factor))
                        .intersected({0, 0, width, height});
  if (area.isEmpty() || dirty.isEmpty())
    return;
  Picture stretched;
  // `stretched` is exactly the dirty rectangle's size, so it is output from (0, 0) to the dirty
  // rectangle's top-left corner.
  DETAIL::resampleArea(picture, area, stretched, uint32_t(dirty.width()), uint32_t(dirty.height()));
  if (stretched.hasPixels())
    output(stretched, {0, 0, dirty.width(), dirty.height()}, dirty.left, dirty.top);
}

void DeviceContextImpl::output(const Picture& picture, const Rect& source, int32_t x, int32_t y)
{
  // PictureDC passes a null window, so this base version does nothing there.
  if (m_window)
    m_window->present(picture, source, x, y);
}

namespace DETAIL {

void resampleArea(const Picture& source, const Rect& area, Picture& target, uint32_t width, uint32_t height)
{
  // present checks hasPixels on the target after this call, so returning early here leads to no
  // output.
  if (!target.allocate(width, height, true) || area.isEmpty())
    return;
  // These are the source pixels per target pixel. For a 300-pixel area resampled to 225 target
  // pixels, sx ≈ 1.333.
  const double sx = double(area.width()) / width;
  const double sy = double(area.height()) / height;
  for (uint32_t y = 0; y < height; ++y) {
    const int32_t y0 = area.top + int32_t(y * sy);
    // A target row covers source rows from floor(y·sy) to ceil((y+1)·sy), clamped to the area's
    // bottom and never fewer than one row. With sy ≈ 1.333, row 0 averages source rows 0 and 1.
    const int32_t y1 = std::max(y0 + 1, std::min(area.bottom, area.top + int32_t(std::ceil((y + 1) * sy))));
    uint32_t* out = target.row(y);
    for (uint32_t x = 0; x < width; ++x) {
      const int32_t x0 = area.left + int32_t(x * sx);
      const int32_t x1 = std::max(x0 + 1, std::min(area.right, area.left + int32_t(std::ceil((x + 1) * sx))));
      uint32_t sum[4] = {0, 0, 0, 0};
      uint32_t count = 0;
      for (int32_t yy = y0; yy < y1; ++yy) {
        const uint32_t* in = source.row(uint32_t(yy));
        for (int32_t xx = x0; xx < x1; ++xx) {
          const uint32_t p = in[xx];
          // The four 8-bit channels are summed separately, lowest byte first, so they never carry
          // into each other.
          for (int c = 0; c < 4; ++c)
            sum[c] += (p >> (8 * c)) & 0xFF;
          ++count;
        }
      }
      uint32_t pixel = 0;
      for (int c = 0; c < 4; ++c)
        pixel |= ((sum[c] + count / 2) / count) << (8 * c);
      out[x] = pixel;
    }
  }
}

} // namespace DETAIL
} // namespace Kelo::Facet
