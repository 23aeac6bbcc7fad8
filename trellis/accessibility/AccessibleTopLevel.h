#pragma once
// One top-level object of the application's accessible tree (a window's frame, a message box)
// with the objects below it, as of the last refresh. Ids come from one counter for the whole
// process, so an id names one object wherever it is looked up.

#include "trellis/accessibility/AccessibleChange.h"

#include "facet/window/WindowGeometry.h"

#include <cstddef>
#include <cstdint>

namespace Kelo::Trellis {

class AccessibleTopLevel {
public:
  AccessibleTopLevel() = default;
  virtual ~AccessibleTopLevel() = default;
  AccessibleTopLevel(const AccessibleTopLevel&) = delete;
  AccessibleTopLevel& operator=(const AccessibleTopLevel&) = delete;

  // A fresh id, never 0 and never handed out before.
  static uint32_t newId();

  uint32_t topId() const { return m_topId; }
  const AccessibleNodes& nodes() const { return m_nodes; }
  // Null when the object is not (or no longer) below this top-level object.
  const tAccessibleNode* node(uint32_t id) const;

  // Performs action `index` of the object; false when it has no such action. The action runs at
  // the next turn of the loop, not inside the caller.
  virtual bool performAction(uint32_t id, size_t index) = 0;
  // Gives the keyboard focus to the object; false when it cannot take it.
  virtual bool grabFocus(uint32_t /*id*/) { return false; }
  // A point of the client area on the screen, in the screen's pixels.
  virtual Facet::Point toScreen(Facet::Point client) const = 0;

protected:
  uint32_t m_topId = newId();
  AccessibleNodes m_nodes;
};

} // namespace Kelo::Trellis
