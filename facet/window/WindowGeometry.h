#pragma once
// Points, sizes and the placement record of windows, and the flags of geometry operations.

#include <cstdint>

namespace Kelo::Facet {

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size&) const = default;
};

namespace GeometryFlag {
// Any bit of the low byte: the client area with the window's own scale; none: the outer frame.
constexpr uint32_t Client = 0xFF;
// Physical pixels, not converted.
constexpr uint32_t Physical = 0x100;
} // namespace GeometryFlag

// Where a window is and how it is shown, to restore it later.
struct tWindowPlacement {
  int32_t showState = 1; // 0 hidden, 1 normal, 2 minimised, 3 maximised
  Point normalPosition;  // outer frame, screen pixels; below −9999 means not given
  Size clientSize;       // of the normal rectangle; negative means not given
  bool hasMinimisedPosition = false;
  Point minimisedPosition;
  int32_t layer = 0; // 3 MDI child, 4 topmost, 5 tool window, 10 tool window not activated, 0 other
  int32_t windowsAbove = 0;
};

} // namespace Kelo::Facet
