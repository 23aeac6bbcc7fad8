#pragma once
// Runs posted callables and one-shot timers on the user-interface thread. Other threads append
// to `pending` and signal the loop once per post; the loop swaps `pending` with `running` and
// runs the batch, so work posted by a batch runs in the next one.

#include "facet/loop/IApplication.h"
#include "facet/loop/LoopTimer.h"
#include "facet/loop/WakeSignal.h"

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace Kelo::Facet {

class ApplicationDispatcher {
public:
  using Callable = IApplication::Callable;
  using TimerId = IApplication::TimerId;

  ApplicationDispatcher() = default;
  ~ApplicationDispatcher();

  void post(Callable callable);
  TimerId startTimer(TimerId& id, int64_t delayMicroseconds, Callable callable);
  void stopTimer(TimerId id);

  // Descriptors the loop polls.
  int postHandle() const { return m_postSignal.handle(); }
  int timerHandle() const { return m_timerSignal.handle(); }

  // The loop calls these when their descriptor is ready. runPosted returns false when the
  // signal found nothing pending.
  bool runPosted();
  void runDueTimers();
  // Wakes the loop without work, so it looks at its quit flag.
  void wake() { m_postSignal.signal(); }

private:
  struct tTimer {
    std::chrono::steady_clock::time_point deadline;
    Callable callable;
  };
  void armEarliest(); // with m_timerMutex held

  std::mutex m_queueMutex;
  std::vector<Callable> m_pending;
  std::vector<Callable> m_running;
  std::mutex m_timerMutex;
  std::map<TimerId, tTimer> m_timers;
  TimerId m_nextTimerId = 0;
  DETAIL::WakeSignal m_postSignal;
  DETAIL::LoopTimer m_timerSignal;
};

} // namespace Kelo::Facet
