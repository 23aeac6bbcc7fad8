#pragma once
// An axis-aligned rectangle in pixels: left and top inclusive, right and bottom exclusive.

#include <algorithm>
#include <cstdint>

namespace Kelo::Facet {

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  static Rect fromSize(int32_t x, int32_t y, int32_t width, int32_t height) { return {x, y, x + width, y + height}; }

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool isEmpty() const { return right <= left || bottom <= top; }

  // The overlap of both rectangles; (0, 0, 0, 0) when they do not overlap.
  Rect intersected(const Rect& other) const
  {
    const Rect result{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                      std::min(bottom, other.bottom)};
    return result.isEmpty() ? Rect{} : result;
  }
  Rect translated(int32_t dx, int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }

  bool operator==(const Rect&) const = default;
};

} // namespace Kelo::Facet
