#pragma once
// What a paint event hands to the window's owner: the place to present a picture to.

namespace Kelo::Facet {

class Picture;

class DeviceContext {
public:
  virtual ~DeviceContext() = default;
  // Copies the dirty part of the picture to the device; outside a paint nothing happens.
  virtual void present(const Picture& picture) = 0;
  virtual float getPictureScale() const = 0;
};

} // namespace Kelo::Facet
