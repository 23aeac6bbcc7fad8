#pragma once
// The record of the drag events (DragOver, Drop) and the effect values. A handler of DragOver
// answers true to accept, sets `effect`, and may name the target that takes the drag
// (`chosenTarget`, the window itself when it names none) or list candidate targets.

#include <cstdint>
#include <vector>

namespace Kelo::Facet {

class DragData;
class EventTarget;

namespace DragEffect {
constexpr uint32_t NoEffect = 0;
constexpr uint32_t Copy = 1;
constexpr uint32_t Move = 2;
constexpr uint32_t Link = 4;
// In a DragOver answer: the first listed candidate target accepts, with the effect in the other
// bits.
constexpr uint32_t FirstCandidate = 0x80000000;
// Results of a drag started here that no target took.
constexpr uint32_t Cancelled = 64;    // Escape
constexpr uint32_t NotAccepted = 128; // released where nothing accepted
} // namespace DragEffect

struct tDragRecord {
  int32_t x = 0, y = 0; // logical client coordinates
  uint32_t modifiers = 0;
  DragData* data = nullptr;
  uint32_t effect = 0;
  uint32_t allowedEffects = 0;
  std::vector<EventTarget*> candidates;
  EventTarget* chosenTarget = nullptr;
};

} // namespace Kelo::Facet
