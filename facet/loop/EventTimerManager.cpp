/*
 * Keeps periodic timers in a doubly linked list sorted by priority and counts each one down by one
 * period per pass. The OS bridge runs while the list is non-empty. An entry removed during its own
 * tick is only marked, and is unlinked once the tick is over.
 */
#include "facet/loop/EventTimerManager.h"

#include "facet/loop/EventTypes.h"
#include "orbis/Clock.h"

namespace Kelo::Facet {

namespace {
EventTimerManager* currentManager = nullptr;
}

EventTimerManager::EventTimerManager(std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge)
    : m_bridge(std::move(bridge)), m_lastRun(Orbis::Clock::now())
{
  // The most recently constructed manager becomes current.
  currentManager = this;
}

EventTimerManager::~EventTimerManager()
{
  if (m_bridge)
    m_bridge->stop();
  if (currentManager == this)
    currentManager = nullptr;
  // Entries are freed without telling their targets.
  while (m_first) {
    EventTimerEntry* next = m_first->next;
    delete m_first;
    m_first = next;
  }
  m_last = nullptr;
}

EventTimerManager* EventTimerManager::current()
{
  return currentManager;
}

void EventTimerManager::setBridge(std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge)
{
  if (m_bridge)
    m_bridge->stop();
  m_bridge = std::move(bridge);
  // The new bridge starts only when timers are already waiting.
  if (m_bridge && m_first)
    m_bridge->start(m_period);
}

bool EventTimerManager::setPeriod(int32_t periodMs)
{
  // The period stays fixed while any timer exists, and it must be positive.
  if (m_first != nullptr || periodMs <= 0)
    return false;
  m_period = periodMs;
  return true;
}

int32_t EventTimerManager::roundInterval(int32_t a, int32_t p)
{
  if (a <= p)
    return p;
  const int32_t d = a - a % p;
  // With p 10: a 5 gives 10, a 25 gives 20 (20 + 5 is not below 25), and a 26 gives 30.
  return d + p / 2 < a ? d + p : d;
}

void EventTimerManager::addEventTimer(EventTarget* target, EventTimerEntry*& entry, int32_t intervalMs,
                                      int32_t priority)
{
  auto* created = new EventTimerEntry;
  created->interval = roundInterval(intervalMs, m_period);
  created->remaining = created->interval;
  created->priority = priority;
  created->target = target;

  const bool wasEmpty = m_first == nullptr;
  EventTimerEntry* before = m_first;
  // Skipping entries of equal or higher priority puts higher priorities first and keeps equal ones
  // in insertion order.
  while (before && before->priority >= priority)
    before = before->next;
  if (before) {
    created->next = before;
    created->previous = before->previous;
    if (before->previous)
      before->previous->next = created;
    else
      m_first = created;
    before->previous = created;
  } else {
    created->previous = m_last;
    if (m_last)
      m_last->next = created;
    else
      m_first = created;
    m_last = created;
  }
  entry = created;
  // The first timer starts the bridge; unlink stops it when the last one goes.
  if (wasEmpty && m_bridge)
    m_bridge->start(m_period);
}

void EventTimerManager::unlink(EventTimerEntry* entry)
{
  if (entry->previous)
    entry->previous->next = entry->next;
  else
    m_first = entry->next;
  if (entry->next)
    entry->next->previous = entry->previous;
  else
    m_last = entry->previous;
  delete entry;
  if (m_first == nullptr && m_bridge)
    m_bridge->stop();
}

void EventTimerManager::removeEventTimer(EventTarget* target, EventTimerEntry* entry)
{
  if (entry == nullptr || entry->target != target)
    return;
  // Removing an entry inside its own tick only marks it; runPass unlinks it once the tick returns.
  if (entry->busy >= 1) {
    entry->removed = true;
    return;
  }
  unlink(entry);
}

void EventTimerManager::tick(EventTimerEntry& entry)
{
  ++entry.busy;
  entry.remaining -= m_period;
  if (entry.remaining <= 0) {
    // With period 10, remaining -6 gives 12 > 10, so no event is sent and remaining becomes
    // interval - 6. Remaining 0 or -5 sends TimerTick and reloads the interval.
    if (-2 * entry.remaining > m_period) {
      // Late by more than half a period: drop this tick instead of sending a burst later.
      entry.remaining = entry.interval + entry.remaining == 0 ? entry.interval : entry.interval + entry.remaining;
    } else {
      entry.remaining = entry.interval;
      tTimerTickData data{&entry, entry.interval};
      // The source argument carries the period in milliseconds as a pointer-sized integer.
      entry.target->sendEvent(EventType::TimerTick, &data, reinterpret_cast<void*>(static_cast<intptr_t>(m_period)));
    }
  }
  --entry.busy;
}

void EventTimerManager::runPass()
{
  m_lastRun = Orbis::Clock::now();
  EventTimerEntry* entry = m_first;
  while (entry) {
    tick(*entry);
    // The successor is read only after the tick, which may have added or removed entries.
    EventTimerEntry* next = entry->next;
    if (entry->removed && entry->busy == 0)
      unlink(entry);
    entry = next;
  }
}

void EventTimerManager::catchUp()
{
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Orbis::Clock::now() - m_lastRun).count();
  // With period 10, a pass runs only when more than 20 ms have gone by since the last one.
  if (elapsed > 2 * static_cast<int64_t>(m_period))
    runPass();
}

} // namespace Kelo::Facet
