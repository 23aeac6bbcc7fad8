#pragma once
// Periodic ticks for every open window from one operating-system timer. Entries tick in
// descending priority order; late ticks are dropped rather than queued, so a flood of other work
// never produces a burst of ticks.

#include "facet/loop/EventTarget.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace Kelo::Facet {

class EventTimerManager;

class EventTimerEntry {
public:
  EventTimerEntry* previous = nullptr;
  EventTimerEntry* next = nullptr;
  int32_t interval = 0;  // a whole multiple of the period, at least one period
  int32_t remaining = 0; // milliseconds until the next tick
  int32_t priority = 0;
  EventTarget* target = nullptr; // not owned
  int32_t busy = 0;              // non-zero while the entry's tick is delivered
  bool removed = false;          // removal requested while busy
};

// Runs the operating-system timer that drives a manager's passes.
class AbstractEventTimerManagerOsBridge {
public:
  virtual ~AbstractEventTimerManagerOsBridge() = default;
  // Starts a periodic timer of this period; does nothing when one runs.
  virtual void start(int32_t periodMs) = 0;
  // Stops the timer; does nothing when none runs.
  virtual void stop() = 0;
  virtual void captureThreadContext() {}
  // The descriptor the application loop waits on for this timer while it runs; -1 when there is
  // none to wait on (then the loop runs no passes for this bridge).
  virtual int loopHandle() const { return -1; }
  // The loop calls this when loopHandle() is ready; the bridge runs the manager's pass.
  virtual void onLoopReady() {}
};

class EventTimerManager {
public:
  static constexpr int32_t kDefaultPeriod = 40;

  // The most recently constructed manager becomes the current one.
  explicit EventTimerManager(std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge = nullptr);
  ~EventTimerManager();
  EventTimerManager(const EventTimerManager&) = delete;
  EventTimerManager& operator=(const EventTimerManager&) = delete;

  static EventTimerManager* current();

  // Creates an entry with the interval rounded to the nearest multiple of the period (an exact
  // half rounds down, never below one period), inserts it after the entries of equal or higher
  // priority, and starts the bridge when the list was empty.
  void addEventTimer(EventTarget* target, EventTimerEntry*& entry, int32_t intervalMs, int32_t priority);
  // Does nothing for a null entry or one of another target. An entry that is ticking is freed by
  // the pass after its tick; the bridge stops when the list becomes empty.
  void removeEventTimer(EventTarget* target, EventTimerEntry* entry);

  // One pass over all entries; the bridge's timer runs this.
  void runPass();
  // Runs a pass when more than twice the period has passed since the last one.
  void catchUp();

  int32_t period() const { return m_period; }
  // Changes the period; refused (false) while entries exist.
  bool setPeriod(int32_t periodMs);
  bool empty() const { return m_first == nullptr; }
  AbstractEventTimerManagerOsBridge* bridge() const { return m_bridge.get(); }
  void setBridge(std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge);

  static int32_t roundInterval(int32_t intervalMs, int32_t periodMs);

private:
  void tick(EventTimerEntry& entry);
  void unlink(EventTimerEntry* entry);

  std::unique_ptr<AbstractEventTimerManagerOsBridge> m_bridge;
  int32_t m_period = kDefaultPeriod;
  std::chrono::steady_clock::time_point m_lastRun;
  EventTimerEntry* m_first = nullptr;
  EventTimerEntry* m_last = nullptr;
};

} // namespace Kelo::Facet
