#pragma once
// The drop side of a window created with the drop option. The platform reports a drag's moves,
// its leaving and its drop; this turns them into DragOver, Drop and DragLeave for the window,
// its drag observers and the target that took the drag, and answers the effect for the source.

#include "facet/window/WindowGeometry.h"

#include <cstdint>

namespace Kelo::Facet {
class DragData;
class EventTarget;
class WindowBase;
} // namespace Kelo::Facet

namespace Kelo::Facet::DETAIL {

class DropTarget {
public:
  explicit DropTarget(WindowBase& window);
  ~DropTarget();
  DropTarget(const DropTarget&) = delete;
  DropTarget& operator=(const DropTarget&) = delete;

  // The drag entered or moved (logical client point): the current effect, 0 when not accepted.
  uint32_t dragOver(DragData& data, Point point, uint32_t modifiers, uint32_t allowedEffects);
  // The drag left the window or was given up.
  void dragLeave();
  // The drag was dropped: the effect the target took, 0 when none took it.
  uint32_t drop(DragData& data, Point point, uint32_t modifiers, uint32_t allowedEffects);

  // Drops `target` when it is the current one (it is being destroyed).
  void forget(const EventTarget* target);

private:
  // A drag of an internal object that stands for another window of this process is not offered.
  bool refused(DragData& data) const;
  void leaveCurrent();

  WindowBase& m_window;
  EventTarget* m_current = nullptr;
  uint32_t m_effect = 0;
};

} // namespace Kelo::Facet::DETAIL

namespace Kelo::Facet {

// A target being destroyed: every drag in progress over a window of this process forgets it, so
// neither the drop nor the leave reaches freed memory. User-interface thread only.
void forgetDropTarget(const EventTarget* target);

} // namespace Kelo::Facet
