/*
 * Counts wake-ups in a non-blocking eventfd: signal adds one to the kernel counter and drain takes
 * and resets it, so several signals before one drain wake the loop once.
 */
#include "facet/loop/WakeSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace Kelo::Facet::DETAIL {

WakeSignal::WakeSignal() : m_handle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeSignal::~WakeSignal()
{
  if (m_handle >= 0)
    ::close(m_handle);
}

void WakeSignal::signal()
{
  const uint64_t one = 1;
  ssize_t written;
  do
    written = ::write(m_handle, &one, sizeof one);
  while (written < 0 && errno == EINTR);
}

uint64_t WakeSignal::drain()
{
  uint64_t count = 0;
  // With nothing signalled the non-blocking read fails and the answer is 0.
  if (::read(m_handle, &count, sizeof count) != sizeof count)
    return 0;
  return count;
}

} // namespace Kelo::Facet::DETAIL
