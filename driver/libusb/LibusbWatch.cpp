/*
 * Each watch owns an epoll descriptor whose set holds its eventfd and, when udev is reachable, its
 * udev monitor. LibusbWatchList keeps raw pointers to live watches: create adds one, the
 * destructor removes it, and announce writes to every eventfd under the list's mutex.
 */
#include "driver/libusb/LibusbWatch.h"

#include "driver/libusb/UdevMonitor.h"

#include <algorithm>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Kelo::Driver {

void LibusbWatchList::add(LibusbWatch* watch)
{
  std::lock_guard lock(m_mutex);
  m_watches.push_back(watch);
}

void LibusbWatchList::remove(LibusbWatch* watch)
{
  std::lock_guard lock(m_mutex);
  std::erase(m_watches, watch);
}

void LibusbWatchList::announce()
{
  std::lock_guard lock(m_mutex);
  // Holding the mutex makes a destructor's remove() wait until announcing ends.
  for (LibusbWatch* watch : m_watches)
    watch->announce();
}

std::unique_ptr<LibusbWatch> LibusbWatch::create(std::shared_ptr<LibusbWatchList> list)
{
  const int epoll = epoll_create1(EPOLL_CLOEXEC);
  // Non-blocking, so drain's read returns at once when the counter is zero.
  const int event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  epoll_event watched{};
  watched.events = EPOLLIN;
  // Whatever descriptors were made are closed on any failure.
  if (epoll < 0 || event < 0 || epoll_ctl(epoll, EPOLL_CTL_ADD, event, &watched) != 0) {
    if (epoll >= 0)
      close(epoll);
    if (event >= 0)
      close(event);
    return nullptr;
  }
  auto watch = std::unique_ptr<LibusbWatch>(new LibusbWatch(std::move(list), epoll, event));
  // Without udev (containers, minimal systems) libusb's hotplug alone tells of changes.
  watch->m_udev = UdevMonitor::create();
  // Without the monitor the eventfd alone still serves the watch.
  if (watch->m_udev && epoll_ctl(epoll, EPOLL_CTL_ADD, watch->m_udev->fd(), &watched) != 0)
    watch->m_udev.reset();
  watch->m_list->add(watch.get());
  return watch;
}

LibusbWatch::LibusbWatch(std::shared_ptr<LibusbWatchList> list, int epoll, int event)
    : m_list(std::move(list)), m_epoll(epoll), m_event(event)
{
}

LibusbWatch::~LibusbWatch()
{
  // Removed first, so announce cannot write to a closed eventfd.
  m_list->remove(this);
  m_udev.reset();
  close(m_epoll);
  close(m_event);
}

void LibusbWatch::drain()
{
  uint64_t count = 0;
  // One read zeroes the counter however many announcements arrived.
  [[maybe_unused]] auto read = ::read(m_event, &count, sizeof count);
  if (m_udev)
    m_udev->drain();
}

void LibusbWatch::announce()
{
  const uint64_t one = 1;
  // Adds one to the counter, which makes the epoll descriptor readable.
  [[maybe_unused]] auto written = write(m_event, &one, sizeof one);
}

} // namespace Kelo::Driver
