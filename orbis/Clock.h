#pragma once
// The one clock and sleep seam of the system. Production code keeps its real waits (seconds
// after DETACH, the reboot steps); tests install a VirtualClock so the same code runs in
// virtual time.

#include <chrono>

namespace Kelo::Orbis {

class IClock {
public:
  using duration = std::chrono::steady_clock::duration;
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~IClock() = default;
  virtual time_point now() = 0;
  // Sleeps for the duration. When interruptible, a boost::thread interruption ends the sleep by
  // throwing boost::thread_interrupted, as boost::this_thread::sleep_for does.
  virtual void sleepFor(duration length, bool interruptible) = 0;
};

namespace Clock {

// The clock in force: the steady system clock unless a test installed another.
IClock& current();
// Installs a clock (null restores the system clock); returns the previous one. Install before
// the threads that sleep start, and restore after they end.
IClock* install(IClock* clock);

inline IClock::time_point now()
{
  return current().now();
}
// An uninterruptible sleep.
inline void sleepFor(IClock::duration length)
{
  current().sleepFor(length, false);
}
// A sleep that a boost::thread interruption ends.
inline void interruptibleSleepFor(IClock::duration length)
{
  current().sleepFor(length, true);
}

} // namespace Clock

// The steady system clock.
class SystemClock : public IClock {
public:
  time_point now() override;
  void sleepFor(duration length, bool interruptible) override;
};

} // namespace Kelo::Orbis
