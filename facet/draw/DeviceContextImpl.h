#pragma once
// The drawing context of a window: during a paint it knows the dirty rectangle and both scales
// and copies pictures to the native window. Created when a native window is attached, deleted
// when it goes.

#include "facet/draw/DeviceContext.h"
#include "facet/geometry/Rect.h"

#include <cstdint>

namespace Kelo::Facet {

namespace DETAIL {
class INativeWindow;
}

class DeviceContextImpl : public DeviceContext {
public:
  explicit DeviceContextImpl(DETAIL::INativeWindow* window) : m_window(window) {}
  ~DeviceContextImpl() override = default;
  DeviceContextImpl(const DeviceContextImpl&) = delete;
  DeviceContextImpl& operator=(const DeviceContextImpl&) = delete;

  // Device size of the picture = its size ÷ picture scale × coordinate scale (each rounded).
  // The dirty rectangle, or the whole device size when its right or bottom edge is 0, is
  // copied as it is when the sizes agree, and stretched from the matching picture area
  // (× picture scale ÷ coordinate scale) otherwise.
  void present(const Picture& picture) override;
  float getPictureScale() const override { return m_pictureScale; }

  // A paint in progress: the dirty rectangle in device pixels and both scales.
  void beginPaint(const Rect& dirty, float pictureScale, float coordinateScale);
  void endPaint();
  bool painting() const { return m_painting; }
  const Rect& dirty() const { return m_dirty; }
  float coordinateScale() const { return m_coordinateScale; }

protected:
  // Copies `source` of the picture to device position (x, y).
  virtual void output(const Picture& picture, const Rect& source, int32_t x, int32_t y);

private:
  DETAIL::INativeWindow* m_window;
  bool m_painting = false;
  Rect m_dirty;
  float m_pictureScale = 1.0f;
  float m_coordinateScale = 1.0f;
};

namespace DETAIL {
// Resamples an area of a picture to width × height by averaging the source pixels that each
// target pixel covers (the nearest one when it covers less than one).
void resampleArea(const Picture& source, const Rect& area, Picture& target, uint32_t width, uint32_t height);
} // namespace DETAIL

} // namespace Kelo::Facet
