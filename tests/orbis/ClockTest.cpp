/*
 * Tests the replaceable clock. ScopedClock installs a VirtualClock for its scope. An automatic
 * clock moves time on by each sleep without waiting, while a manual one holds sleepers until
 * advance reaches their deadlines.
 */
#include "orbis/Clock.h"
#include "orbis/VirtualClock.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <atomic>
#include <thread>

using namespace Kelo::Orbis;
using namespace std::chrono_literals;

namespace {
// Polls each millisecond, up to 10000 times, until the given number of threads sleep on the clock,
// so advance and interrupt act on a sleep that has begun.
void waitForSleepers(VirtualClock& clock, int count)
{
  for (int i = 0; i < 10000 && clock.sleepers() != count; ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(clock.sleepers(), count);
}
} // namespace

TEST(Clock, AutomaticVirtualTimeMovesOnlyThroughSleeps)
{
  VirtualClock clock;
  ScopedClock scope(clock);
  const auto start = Clock::now();
  Clock::sleepFor(5s);
  for (int step = 0; step < 300; ++step)
    Clock::interruptibleSleepFor(1s);
  // 5 s plus 300 sleeps of 1 s gives 305 s of virtual time with no real waiting.
  EXPECT_EQ(Clock::now() - start, 305s);
  EXPECT_EQ(clock.slept(), 305s);
}

TEST(Clock, InstallAndRestore)
{
  VirtualClock clock;
  IClock* before = &Clock::current();
  {
    ScopedClock scope(clock);
    EXPECT_EQ(&Clock::current(), &clock);
  }
  EXPECT_EQ(&Clock::current(), before);
}

TEST(Clock, ManualSleepersWakeWhenTimeReachesTheirDeadline)
{
  VirtualClock clock(VirtualClock::eAdvance::eManual);
  ScopedClock scope(clock);
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    Clock::sleepFor(10s);
    woke = true;
  });
  waitForSleepers(clock, 1);
  // One second short of the 10 s deadline, so the sleeper must still be asleep.
  clock.advance(9s);
  EXPECT_FALSE(woke);
  clock.advance(1s);
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.sleepers(), 0);
}

TEST(Clock, InterruptionEndsAnInterruptibleSleep)
{
  struct tCase {
    const char* name;
    IClock* clock;
  };
  VirtualClock manual(VirtualClock::eAdvance::eManual);
  SystemClock system;
  for (const tCase& c : {tCase{"virtual", &manual}, tCase{"system", &system}}) {
    ScopedClock scope(*c.clock);
    std::atomic<bool> interrupted{false};
    boost::thread sleeper([&] {
      try {
        Clock::interruptibleSleepFor(1h);
      } catch (const boost::thread_interrupted&) {
        interrupted = true;
      }
    });
    // The system clock has no sleeper count to wait on, so it is interrupted at once.
    if (c.clock == &manual)
      waitForSleepers(manual, 1);
    sleeper.interrupt();
    sleeper.join();
    EXPECT_TRUE(interrupted) << c.name;
  }
}

TEST(Clock, UninterruptibleSleepIgnoresInterruption)
{
  VirtualClock clock(VirtualClock::eAdvance::eManual);
  ScopedClock scope(clock);
  std::atomic<bool> interrupted{false};
  boost::thread sleeper([&] {
    try {
      Clock::sleepFor(2s);
    } catch (const boost::thread_interrupted&) {
      interrupted = true;
    }
  });
  waitForSleepers(clock, 1);
  // The interrupt comes before the deadline; sleepFor must ignore it and return only when advance
  // reaches 2 s.
  sleeper.interrupt();
  clock.advance(2s);
  sleeper.join();
  EXPECT_FALSE(interrupted);
}
