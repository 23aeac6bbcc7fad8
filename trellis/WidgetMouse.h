#pragma once
// The pointer codes a pane sends to widgets through onMouse, and the records that go with them.

#include <cstdint>

namespace Kelo::Trellis {

namespace WidgetMouse {
constexpr uint32_t Moved = 1002;   // the pointer moved over the widget
constexpr uint32_t Entered = 1004; // the pointer entered the widget
constexpr uint32_t Left = 1005;    // the pointer left the widget
constexpr uint32_t Raw = 1006;     // relative motion, passed to the hovered widget
constexpr uint32_t Pressed = 100001;       // + button index
constexpr uint32_t Released = 100007;      // + button index
constexpr uint32_t Clicked = 100013;       // + button index: released over the widget that was pressed
constexpr uint32_t DoubleClicked = 100019; // + button index
constexpr uint32_t Dragged = 100025;       // + the lowest held button index
// Button indices are those of the window's button events: 1 primary, 2 secondary, 4 middle.
constexpr int32_t ButtonCount = 6;
constexpr int32_t PrimaryButton = 1;
} // namespace WidgetMouse

// The record of every pointer code: the point in the widget's own coordinates, and for Raw the
// relative motion.
struct tWidgetMouseData {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t modifiers = 0;
  double dx = 0;
  double dy = 0;
};

// What onWheel receives: whole steps (positive when the wheel turns towards the user, which scrolls
// down) and the pointer in pane coordinates, so that the record passes up the tree unchanged.
struct tWidgetWheelData {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t modifiers = 0;
  int32_t steps = 0;
};

// Wheel axes.
namespace WheelAxis {
constexpr int32_t Horizontal = 0;
constexpr int32_t Vertical = 1;
} // namespace WheelAxis

} // namespace Kelo::Trellis
