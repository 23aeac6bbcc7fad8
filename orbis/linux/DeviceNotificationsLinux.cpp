// The notification "window" on Linux: one epoll set over every notification source and the mount
// table, registered as an Orbis event source. When it is ready, each source is asked for its
// broadcasts and the mount table is compared with the last one seen.
#include "orbis/DeviceNotificationWindow.h"
#include "orbis/DeviceNotifications.h"
#include "orbis/EventSources.h"
#include "orbis/linux/MountTable.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>

namespace Kelo::Orbis {

namespace {

struct tBroadcastSource {
  int id;
  int fd;
  std::function<std::vector<tDeviceBroadcast>()> read;
};

std::mutex sourcesMutex; // guards everything below
std::vector<tBroadcastSource> sources;
int nextSourceId = 1;
int epollFd = -1;
int eventSourceId = 0;
int mountinfoFd = -1;
std::set<std::string> mountPoints;

bool watch(int fd, uint32_t events)
{
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  return epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

std::string readMountinfo()
{
  std::string text;
  if (mountinfoFd < 0 || lseek(mountinfoFd, 0, SEEK_SET) < 0)
    return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(mountinfoFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// Volumes that came and went since the mount table was last read.
std::vector<tDeviceBroadcast> volumeChanges()
{
  if (mountinfoFd < 0)
    return {};
  auto now = DETAIL::parseMountPoints(readMountinfo());
  auto broadcasts = DETAIL::mountChanges(mountPoints, now);
  mountPoints = std::move(now);
  return broadcasts;
}

void onReady()
{
  std::vector<tDeviceBroadcast> broadcasts;
  {
    std::unique_lock lock(sourcesMutex);
    if (epollFd < 0)
      return;
    // Every source is asked rather than only those epoll names: the poll that found the set ready
    // may already have consumed the mount table's one-shot change event. Sources drain themselves.
    const auto current = sources;
    lock.unlock();
    for (const auto& source : current)
      for (auto& broadcast : source.read())
        broadcasts.push_back(std::move(broadcast));
    lock.lock();
    for (auto& broadcast : volumeChanges())
      broadcasts.push_back(std::move(broadcast));
  }
  // Delivered without the sources lock, so a listener may add or remove sources.
  for (const auto& broadcast : broadcasts)
    deliverDeviceBroadcast(broadcast);
}

} // namespace

int addDeviceBroadcastSource(int fd, std::function<std::vector<tDeviceBroadcast>()> read)
{
  std::lock_guard lock(sourcesMutex);
  const int id = nextSourceId++;
  sources.push_back({id, fd, std::move(read)});
  if (epollFd >= 0 && fd >= 0)
    watch(fd, EPOLLIN);
  return id;
}

void removeDeviceBroadcastSource(int id)
{
  std::lock_guard lock(sourcesMutex);
  const auto found = std::find_if(sources.begin(), sources.end(), [id](const auto& s) { return s.id == id; });
  if (found == sources.end())
    return;
  if (epollFd >= 0 && found->fd >= 0)
    epoll_ctl(epollFd, EPOLL_CTL_DEL, found->fd, nullptr);
  sources.erase(found);
}

namespace DETAIL {

bool openNotificationWindow()
{
  std::unique_lock lock(sourcesMutex);
  epollFd = epoll_create1(EPOLL_CLOEXEC);
  if (epollFd < 0)
    return false;
  for (const auto& source : sources)
    if (source.fd >= 0)
      watch(source.fd, EPOLLIN);
  // The mount table polls with priority data when it changes. Without it there are no volume
  // broadcasts, which is not a reason to fail.
  mountinfoFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (mountinfoFd >= 0) {
    mountPoints = parseMountPoints(readMountinfo());
    if (!watch(mountinfoFd, EPOLLPRI)) {
      ::close(mountinfoFd);
      mountinfoFd = -1;
    }
  }
  const int fd = epollFd;
  lock.unlock();
  const int id = addEventSource(fd, deviceNotificationSourceName(), onReady);
  lock.lock();
  eventSourceId = id;
  return true;
}

void closeNotificationWindow()
{
  int id;
  {
    std::lock_guard lock(sourcesMutex);
    id = eventSourceId;
    eventSourceId = 0;
  }
  removeEventSource(id);
  std::lock_guard lock(sourcesMutex);
  if (mountinfoFd >= 0)
    ::close(mountinfoFd);
  mountinfoFd = -1;
  mountPoints.clear();
  if (epollFd >= 0)
    ::close(epollFd);
  epollFd = -1;
}

} // namespace DETAIL

} // namespace Kelo::Orbis
