#pragma once
// The receiving side of every Facet event: a 32-bit type, a record owned by the sender for the
// duration of the call, and the object that caused it (when the sender knows one).

#include <cstdint>

namespace Kelo::Facet {

class EventTarget {
public:
  virtual ~EventTarget() = default;

  // Senders call this one; it calls onEvent.
  virtual bool sendEvent(uint32_t type, void* data, void* source) { return onEvent(type, data, source); }
  // Calls onNotify.
  virtual void notify(uint32_t type, void* data, void* source) { onNotify(type, data, source); }

  // True when the event was consumed.
  virtual bool onEvent(uint32_t /*type*/, void* /*data*/, void* /*source*/) { return false; }
  // Drag-and-drop observers override this.
  virtual void onNotify(uint32_t /*type*/, void* /*data*/, void* /*source*/) {}
};

} // namespace Kelo::Facet
