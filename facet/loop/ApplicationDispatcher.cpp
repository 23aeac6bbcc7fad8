/*
 * Keeps two queues behind separate mutexes: posted callables, batched by swapping vectors, and
 * one-shot timers in an id-ordered map. After every timer change the timer descriptor is re-armed
 * to the earliest deadline.
 */
#include "facet/loop/ApplicationDispatcher.h"

#include <functional>

namespace Kelo::Facet {

ApplicationDispatcher::~ApplicationDispatcher()
{
  std::lock_guard lock(m_timerMutex);
  m_timers.clear();
  m_timerSignal.stop();
}

void ApplicationDispatcher::post(Callable callable)
{
  Callable local = std::move(callable);
  {
    std::lock_guard lock(m_queueMutex);
    m_pending.push_back(std::move(local));
  }
  m_postSignal.signal();
}

bool ApplicationDispatcher::runPosted()
{
  // Drained before the batch is taken, so a post landing while the batch runs signals again and is
  // not lost.
  m_postSignal.drain();
  {
    std::lock_guard lock(m_queueMutex);
    if (m_pending.empty())
      return false;
    std::swap(m_pending, m_running);
  }
  for (auto& callable : m_running) {
    if (!callable)
      throw std::bad_function_call();
    callable();
  }
  m_running.clear();
  return true;
}

void ApplicationDispatcher::armEarliest()
{
  if (m_timers.empty()) {
    m_timerSignal.stop();
    return;
  }
  auto earliest = m_timers.begin()->second.deadline;
  // The map is ordered by id, not by deadline, so every entry is scanned.
  for (const auto& [id, timer] : m_timers)
    earliest = std::min(earliest, timer.deadline);
  m_timerSignal.startAt(earliest);
}

IApplication::TimerId ApplicationDispatcher::startTimer(TimerId& id, int64_t delayMicroseconds, Callable callable)
{
  // Whole milliseconds, truncated toward zero; a negative delay fires at once.
  const int64_t milliseconds = delayMicroseconds / 1000;
  // 1500 microseconds gives 1 ms; -2500 gives -2, which is clamped to 0, so the timer is due at
  // once.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(0, milliseconds));
  std::lock_guard lock(m_timerMutex);
  const TimerId newId = m_nextTimerId++;
  m_timers[newId] = {deadline, std::move(callable)};
  armEarliest();
  // The caller's id is written before the return, while the lock is still held.
  id = newId;
  return newId;
}

void ApplicationDispatcher::stopTimer(TimerId id)
{
  std::lock_guard lock(m_timerMutex);
  if (m_timers.erase(id) != 0)
    armEarliest();
}

void ApplicationDispatcher::runDueTimers()
{
  m_timerSignal.drain();
  const auto now = std::chrono::steady_clock::now();
  std::vector<Callable> due;
  {
    std::lock_guard lock(m_timerMutex);
    for (auto it = m_timers.begin(); it != m_timers.end();) {
      if (it->second.deadline <= now) {
        // Only due entries leave the map; the others keep their ids and deadlines for the next
        // re-arm.
        due.push_back(std::move(it->second.callable));
        it = m_timers.erase(it);
      } else {
        ++it;
      }
    }
    armEarliest();
  }
  // Callables run with no lock held, in id order.
  for (auto& callable : due)
    if (callable)
      callable();
}

} // namespace Kelo::Facet
