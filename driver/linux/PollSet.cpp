/*
 * Wraps one epoll descriptor, made close-on-exec at construction and closed at destruction; add
 * registers each further descriptor for readability.
 */
#include "driver/linux/PollSet.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace Kelo::Driver {

PollSet::PollSet() : m_fd(epoll_create1(EPOLL_CLOEXEC)) {}

PollSet::~PollSet()
{
  if (m_fd >= 0)
    close(m_fd);
}

bool PollSet::add(int fd)
{
  if (m_fd < 0 || fd < 0)
    return false;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return epoll_ctl(m_fd, EPOLL_CTL_ADD, fd, &event) == 0;
}

} // namespace Kelo::Driver
