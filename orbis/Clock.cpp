/*
 * Picks the clock for the whole process: Clock::current returns the clock a test installed, or the
 * steady system clock when none is installed, and SystemClock sleeps through boost when the sleep
 * must be interruptible.
 */
#include "orbis/Clock.h"

#include <boost/thread/thread.hpp>

#include <atomic>
#include <thread>

namespace Kelo::Orbis {

namespace {
SystemClock systemClock;
// Null means no clock is installed; install swaps the pointer atomically and returns the old one.
std::atomic<IClock*> installed{nullptr};
} // namespace

IClock& Clock::current()
{
  IClock* clock = installed.load(std::memory_order_acquire);
  return clock ? *clock : systemClock;
}

IClock* Clock::install(IClock* clock)
{
  return installed.exchange(clock, std::memory_order_acq_rel);
}

IClock::time_point SystemClock::now()
{
  return std::chrono::steady_clock::now();
}

void SystemClock::sleepFor(duration length, bool interruptible)
{
  if (interruptible)
    boost::this_thread::sleep_for(boost::chrono::nanoseconds(std::chrono::nanoseconds(length).count()));
  else
    std::this_thread::sleep_for(length);
}

} // namespace Kelo::Orbis
