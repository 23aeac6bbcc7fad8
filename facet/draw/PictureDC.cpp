/*
 * Backs PictureDC with an owned picture. The constructor allocates and zero-fills the picture and
 * opens a paint that is never ended. output copies presented rows into the picture instead of a
 * window.
 */
#include "facet/draw/PictureDC.h"

#include <cstring>

namespace Kelo::Facet {

PictureDC::PictureDC(uint32_t width, uint32_t height, float pictureScale) : DeviceContextImpl(nullptr)
{
  // The fill runs only when allocation succeeded.
  if (m_picture.allocate(width, height, true))
    m_picture.fill(0);
  beginPaint({0, 0, int32_t(width), int32_t(height)}, pictureScale, 1.0f);
}

void PictureDC::output(const Picture& picture, const Rect& source, int32_t x, int32_t y)
{
  // Clipping to the picture keeps memcpy inside its rows; the source start shifts by however much
  // was cut from the left and the top.
  const Rect target = Rect::fromSize(x, y, source.width(), source.height())
                          .intersected({0, 0, int32_t(m_picture.width()), int32_t(m_picture.height())});
  for (int32_t row = target.top; row < target.bottom; ++row) {
    const uint32_t* from = picture.row(uint32_t(source.top + row - y)) + source.left + (target.left - x);
    std::memcpy(m_picture.row(uint32_t(row)) + target.left, from, size_t(target.width()) * 4);
  }
}

} // namespace Kelo::Facet
