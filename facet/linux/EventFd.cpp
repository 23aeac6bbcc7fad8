/*
 * Wraps a non-blocking, close-on-exec eventfd. signal adds one and retries when interrupted. drain
 * reads the count and resets it to zero, returning 0 when nothing was pending or the read fails.
 */
#include "facet/linux/EventFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace Kelo::Facet::DETAIL {

EventFd::EventFd() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EventFd::~EventFd()
{
  if (m_fd >= 0)
    ::close(m_fd);
}

void EventFd::signal()
{
  const uint64_t one = 1;
  ssize_t written;
  do
    written = ::write(m_fd, &one, sizeof one);
  while (written < 0 && errno == EINTR);
}

uint64_t EventFd::drain()
{
  uint64_t count = 0;
  if (::read(m_fd, &count, sizeof count) != sizeof count)
    return 0;
  return count;
}

} // namespace Kelo::Facet::DETAIL
