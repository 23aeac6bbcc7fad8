/*
 * A test clock whose time, sleep total and sleeper count are all guarded by one mutex and
 * signalled through one condition variable. In automatic mode, sleepFor moves time forward itself
 * and returns. In manual mode, sleepFor waits on the condition until advance pushes time to its
 * deadline. Every change notifies all waiters.
 */
#include "orbis/VirtualClock.h"

#include <boost/thread/thread.hpp>

#include <thread>

namespace Kelo::Orbis {

// Virtual time begins one hour after the clock's epoch.
VirtualClock::VirtualClock(eAdvance advance) : m_advance(advance), m_now(std::chrono::hours(1)) {}

IClock::time_point VirtualClock::now()
{
  boost::lock_guard lock(m_mutex);
  return m_now;
}

void VirtualClock::sleepFor(duration length, bool interruptible)
{
  if (interruptible)
    boost::this_thread::interruption_point();
  boost::unique_lock lock(m_mutex);
  m_slept += length;
  if (m_advance == eAdvance::eAutomatic) {
    m_now += length;
    m_changed.notify_all();
    lock.unlock();
    // Let other threads run, as a real sleep would.
    std::this_thread::yield();
    if (interruptible)
      boost::this_thread::interruption_point();
    return;
  }

  // In manual mode the sleeper is counted and announced before it waits, so sleepers() already
  // includes it. Leave lowers the count on every exit, including an interruption thrown from the
  // wait.
  const time_point deadline = m_now + length;
  ++m_sleepers;
  m_changed.notify_all();
  struct Leave {
    VirtualClock& clock;
    ~Leave() { --clock.m_sleepers; }
  } leave{*this};
  // The deadline is checked again after each wake, because notify_all wakes every sleeper on any
  // change, not only those whose time has come.
  while (m_now < deadline) {
    if (interruptible) {
      m_changed.wait(lock); // an interruption point
    } else {
      // Blocks boost interruption for this wait, which would otherwise be an interruption point.
      boost::this_thread::disable_interruption noInterruption;
      m_changed.wait(lock);
    }
  }
}

void VirtualClock::advance(duration length)
{
  boost::lock_guard lock(m_mutex);
  m_now += length;
  m_changed.notify_all();
}

int VirtualClock::sleepers()
{
  boost::lock_guard lock(m_mutex);
  return m_sleepers;
}

IClock::duration VirtualClock::slept()
{
  boost::lock_guard lock(m_mutex);
  return m_slept;
}

} // namespace Kelo::Orbis
