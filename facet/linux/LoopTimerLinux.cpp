/*
 * Wraps a Linux timerfd on the monotonic clock as a loop timer whose descriptor a loop can poll.
 * The descriptor is non-blocking and close-on-exec, so reading the expiry count never stalls.
 * Periodic and absolute one-shot starts both arm it through timerfd_settime, and stop disarms it
 * and then reads away pending expirations.
 */
#include "facet/loop/LoopTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

namespace Kelo::Facet::DETAIL {

namespace {
// Splits a length into whole seconds and the remaining nanoseconds, e.g. 1.5 s gives {1,
// 500000000}.
timespec toTimespec(std::chrono::nanoseconds length)
{
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(length);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((length - seconds).count())};
}
} // namespace

LoopTimer::LoopTimer() : m_handle(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}

LoopTimer::~LoopTimer()
{
  if (m_handle >= 0)
    ::close(m_handle);
}

void LoopTimer::startPeriodic(std::chrono::nanoseconds period)
{
  // An all-zero interval would disarm instead of arming, so zero or negative periods become 1 ns.
  if (period <= std::chrono::nanoseconds::zero())
    period = std::chrono::nanoseconds(1);
  itimerspec spec{toTimespec(period), toTimespec(period)};
  m_running = ::timerfd_settime(m_handle, 0, &spec, nullptr) == 0;
}

void LoopTimer::startAt(std::chrono::steady_clock::time_point deadline)
{
  // steady_clock is CLOCK_MONOTONIC on Linux, so its time points are absolute timer values.
  auto value = deadline.time_since_epoch();
  if (value <= std::chrono::nanoseconds::zero())
    value = std::chrono::nanoseconds(1); // zero would disarm the timer
  itimerspec spec{{0, 0}, toTimespec(value)};
  m_running = ::timerfd_settime(m_handle, TFD_TIMER_ABSTIME, &spec, nullptr) == 0;
}

void LoopTimer::stop()
{
  itimerspec spec{};
  ::timerfd_settime(m_handle, 0, &spec, nullptr);
  m_running = false;
  // Reading after disarming clears expirations counted earlier, so the descriptor no longer polls
  // readable.
  drain();
}

uint64_t LoopTimer::drain()
{
  uint64_t count = 0;
  // With no expiry pending the non-blocking read fails, which yields 0.
  if (::read(m_handle, &count, sizeof count) != sizeof count)
    return 0;
  return count;
}

} // namespace Kelo::Facet::DETAIL
