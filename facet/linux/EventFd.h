#pragma once
// A counter descriptor that other threads signal to wake the loop.

#include <cstdint>

namespace Kelo::Facet::DETAIL {

class EventFd {
public:
  EventFd();
  ~EventFd();
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;

  int fd() const { return m_fd; }
  // Adds one to the counter; safe from any thread.
  void signal();
  // Reads and clears the counter; 0 when it was not signalled.
  uint64_t drain();

private:
  int m_fd;
};

} // namespace Kelo::Facet::DETAIL
