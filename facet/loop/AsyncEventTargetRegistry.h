#pragma once
// Delivers events addressed by a numeric id to their target on the user-interface thread.
// Any thread may register targets and post events; delivery happens only in the loop, with the
// registry's recursive mutex held while the target runs.

#include "facet/loop/EventTarget.h"
#include "facet/loop/WakeSignal.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

namespace Kelo::Facet {

class AsyncEventTargetRegistry {
public:
  AsyncEventTargetRegistry();
  ~AsyncEventTargetRegistry();

  // The registry that Facet's Init created, or null.
  static AsyncEventTargetRegistry* instance();
  static void setInstance(AsyncEventTargetRegistry* registry);

  // Registers a target and returns its id (from the counter, never 0).
  uint32_t addTarget(EventTarget* target);
  // Unregisters; events already posted to the id then have no effect.
  void removeTarget(uint32_t id);

  // Queues an event of this type (no data) for the target with this id; any thread.
  void postEvent(uint32_t id, uint32_t type);

  // The descriptor the loop polls, and what it calls when that is ready.
  int wakeHandle() const { return m_wakeup.handle(); }
  void deliverPending();

private:
  std::map<uint32_t, EventTarget*> m_targets;
  std::recursive_mutex m_mutex;
  uint32_t m_counter = 0;

  std::mutex m_queueMutex;
  std::deque<std::pair<uint32_t, uint32_t>> m_queue; // (id, type)
  DETAIL::WakeSignal m_wakeup;
};

} // namespace Kelo::Facet
