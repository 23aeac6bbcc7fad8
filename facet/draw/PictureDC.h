#pragma once
// A drawing context over a picture it owns instead of a window (drag images, tests): what is
// presented to it lands in that picture. It is always painting; its dirty rectangle is the
// whole picture.

#include "facet/draw/DeviceContextImpl.h"
#include "facet/picture/Picture.h"

namespace Kelo::Facet {

class PictureDC : public DeviceContextImpl {
public:
  PictureDC(uint32_t width, uint32_t height, float pictureScale = 1.0f);
  ~PictureDC() override = default;

  const Picture& picture() const { return m_picture; }

protected:
  void output(const Picture& picture, const Rect& source, int32_t x, int32_t y) override;

private:
  Picture m_picture;
};

} // namespace Kelo::Facet
