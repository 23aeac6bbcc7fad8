#pragma once
// What assistive technology is told about one object of a window: a platform-neutral record that
// the accessibility model builds from the widget tree after each update and that a platform
// bridge translates into its own protocol.

#include "facet/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kelo::Trellis {

// What an object is; eNone leaves the widget out (its exposed descendants move up a level).
enum class eAccessibleRole : int32_t {
  eNone,
  eApplication,
  eFrame,
  eDialog,
  eAlert,
  ePanel,
  ePushButton,
  eLabel,
  eProgressBar,
  eImage,
};

// The states an object has, as bits.
namespace AccessibleState {
constexpr uint32_t Enabled = 0x1;    // takes input (and is drawn as such)
constexpr uint32_t Visible = 0x2;    // meant to be seen: it and its ancestors are visible
constexpr uint32_t Showing = 0x4;    // visible, and its window is shown
constexpr uint32_t Focusable = 0x8;  // can take the keyboard focus
constexpr uint32_t Focused = 0x10;   // has it, in the window that has the input focus
constexpr uint32_t Active = 0x20;    // a top-level object whose window has the input focus
constexpr uint32_t Modal = 0x40;     // blocks input to the other windows while shown
constexpr uint32_t MultiLine = 0x80; // a text that wraps to several lines
constexpr uint32_t SingleLine = 0x100;
constexpr uint32_t Default = 0x200; // the button that Return presses
} // namespace AccessibleState

// How urgently a change of an object's text is to be read out.
enum class eAccessibleLiveness : int32_t { eOff, ePolite, eAssertive };

struct tAccessibleValue {
  double minimum = 0;
  double maximum = 100;
  double current = 0;
  double step = 1;
};

struct tAccessibleNode {
  uint32_t id = 0;     // unique in the process while the object lives; 0 is the application
  uint32_t parent = 0; // 0: a top-level object, whose parent is the application
  eAccessibleRole role = eAccessibleRole::eNone;
  std::string name;
  std::string description;
  std::string widgetId; // the widget's id, for tools that look objects up
  uint32_t states = 0;
  Facet::Rect rect; // in the window's client coordinates (logical pixels)
  // The text a label or message shows; empty for other objects.
  std::string text;
  bool hasText = false;
  std::optional<tAccessibleValue> value;
  // What the value's figure means, when the object shows it as text ("42 %").
  std::string valueText;
  eAccessibleLiveness liveness = eAccessibleLiveness::eOff;
  // Names of the actions the object performs, in the order performAction numbers them.
  std::vector<std::string> actions;
  std::vector<uint32_t> children;

  bool has(uint32_t state) const { return (states & state) == state; }
};

} // namespace Kelo::Trellis
