#pragma once
// A monotonic timer that the loop waits on through its handle; what the handle is belongs to the
// platform half (a timerfd on Linux).

#include <chrono>
#include <cstdint>

namespace Kelo::Facet::DETAIL {

class LoopTimer {
public:
  LoopTimer();
  ~LoopTimer();
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;

  // What the loop waits on; -1 when the timer could not be made.
  int handle() const { return m_handle; }
  // Fires every period, first after one period.
  void startPeriodic(std::chrono::nanoseconds period);
  // Fires once at the deadline (at once when it has passed). Safe from any thread.
  void startAt(std::chrono::steady_clock::time_point deadline);
  void stop();
  bool running() const { return m_running; }
  // Reads the number of expirations since the last read; 0 when none.
  uint64_t drain();

private:
  int m_handle;
  bool m_running = false;
};

} // namespace Kelo::Facet::DETAIL
