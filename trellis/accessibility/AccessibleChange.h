#pragma once
// One change between two looks at a window's accessible objects, as the model reports it to the
// platform bridge, which turns it into the events its protocol knows.

#include "trellis/accessibility/AccessibleNode.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kelo::Trellis {

struct tAccessibleChange {
  enum class eKind : int32_t {
    eChildAdded,   // `child` became child `index` of `node`
    eChildRemoved, // `child` was child `index` of `node`
    eNameChanged,
    eStateChanged, // `state` (one bit) turned `on` or off
    eTextChanged,  // the text went from `oldText` to `newText`
    eValueChanged,
    eAnnouncement, // a live object's new text, `newText`, is to be read out as it stands
  };
  eKind kind = eKind::eNameChanged;
  uint32_t node = 0;
  uint32_t child = 0;
  int32_t index = 0;
  uint32_t state = 0;
  bool on = false;
  std::string oldText;
  std::string newText;
  eAccessibleLiveness liveness = eAccessibleLiveness::eOff;

  bool operator==(const tAccessibleChange&) const = default;
};

using AccessibleNodes = std::map<uint32_t, tAccessibleNode>;

// The states whose changes are reported; the rest follow from them or never change.
constexpr uint32_t kReportedAccessibleStates = AccessibleState::Enabled | AccessibleState::Visible |
                                               AccessibleState::Showing | AccessibleState::Focused |
                                               AccessibleState::Active;

// What changed from `before` to `after`: every child removed (highest index first) before any
// child added, children that changed places as both, then per object its name, states, text and
// value. Objects that left are reported only through their parent's removal. An announcement
// follows the text change of a live object.
std::vector<tAccessibleChange> diffAccessibleNodes(const AccessibleNodes& before, const AccessibleNodes& after);

} // namespace Kelo::Trellis
