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
  explicit DropTarget(WindowBase& window) : m_window(window) {}

  // The drag entered or moved (logical client point): the current effect, 0 when not accepted.
  uint32_t dragOver(DragData& data, Point point, uint32_t modifiers, uint32_t allowedEffects);
  // The drag left the window or was given up.
  void dragLeave();
  // The drag was dropped: the effect the target took, 0 when none took it.
  uint32_t drop(DragData& data, Point point, uint32_t modifiers, uint32_t allowedEffects);

private:
  // A drag of an internal object that stands for another window of this process is not offered.
  bool refused(DragData& data) const;
  void leaveCurrent();

  WindowBase& m_window;
  EventTarget* m_current = nullptr;
  uint32_t m_effect = 0;
};

} // namespace Kelo::Facet::DETAIL
