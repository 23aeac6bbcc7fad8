#pragma once
// The picture shown under the pointer during a drag, and the point of it that the pointer holds.

#include <cstdint>

namespace Kelo::Facet {

class Picture;

struct tDragImage {
  const Picture* picture = nullptr;
  int32_t hotX = 0, hotY = 0;
};

} // namespace Kelo::Facet
