#pragma once
// A clock for tests. Time starts at an arbitrary fixed point and moves only through sleeps
// (automatic mode: a sleep moves time forward and returns at once) or through advance()
// (manual mode: sleepers wait until time reaches their deadline).

#include "orbis/Clock.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

namespace Kelo::Orbis {

class VirtualClock : public IClock {
public:
  enum class eAdvance { eAutomatic, eManual };

  explicit VirtualClock(eAdvance advance = eAdvance::eAutomatic);

  time_point now() override;
  void sleepFor(duration length, bool interruptible) override;

  // Moves time forward and wakes the sleepers whose deadline has come.
  void advance(duration length);
  // Number of threads sleeping now (manual mode).
  int sleepers();
  // Total time slept through this clock, over all threads.
  duration slept();

private:
  const eAdvance m_advance;
  boost::mutex m_mutex;
  boost::condition_variable m_changed;
  time_point m_now;
  duration m_slept{};
  int m_sleepers = 0;
};

// Installs a clock for the life of a scope.
class ScopedClock {
public:
  explicit ScopedClock(IClock& clock) : m_previous(Clock::install(&clock)) {}
  ~ScopedClock() { Clock::install(m_previous); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

private:
  IClock* m_previous;
};

} // namespace Kelo::Orbis
