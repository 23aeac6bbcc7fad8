#pragma once
// A monotonic timer descriptor that the loop polls.

#include <chrono>
#include <cstdint>

namespace Kelo::Facet::DETAIL {

class TimerFd {
public:
  TimerFd();
  ~TimerFd();
  TimerFd(const TimerFd&) = delete;
  TimerFd& operator=(const TimerFd&) = delete;

  int fd() const { return m_fd; }
  // Fires every period, first after one period.
  void startPeriodic(std::chrono::nanoseconds period);
  // Fires once at the deadline (at once when it has passed). Safe from any thread.
  void startAt(std::chrono::steady_clock::time_point deadline);
  void stop();
  bool running() const { return m_running; }
  // Reads the number of expirations since the last read; 0 when none.
  uint64_t drain();

private:
  int m_fd;
  bool m_running = false;
};

} // namespace Kelo::Facet::DETAIL
