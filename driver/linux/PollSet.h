#pragma once
// One pollable descriptor that is readable when any of several others is (an epoll set), so a
// caller's loop watches all transports through a single descriptor.

namespace Kelo::Driver {

class PollSet {
public:
  PollSet();
  ~PollSet();
  PollSet(const PollSet&) = delete;
  PollSet& operator=(const PollSet&) = delete;

  // Adds a descriptor to watch for input; false when it cannot be watched.
  bool add(int fd);
  // The combined descriptor, or -1 when the set could not be made.
  int fd() const { return m_fd; }

private:
  int m_fd;
};

} // namespace Kelo::Driver
