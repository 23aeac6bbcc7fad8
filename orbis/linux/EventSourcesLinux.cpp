// Waiting on Orbis's event sources with poll(2).
#include "orbis/EventSources.h"

#include <poll.h>

#include <cerrno>

namespace Kelo::Orbis {

int pumpEventSources(int timeoutMs)
{
  // Polls a snapshot of the sources, so fds[i] and current[i] stay paired by index.
  const auto current = eventSources();
  if (current.empty())
    return 0;
  std::vector<pollfd> fds;
  fds.reserve(current.size());
  for (const auto& source : current)
    fds.push_back({source.fd, POLLIN, 0});
  int ready;
  // A signal that interrupts poll restarts it with the full timeout again. Both a timeout and an
  // error return 0.
  do
    ready = ::poll(fds.data(), fds.size(), timeoutMs);
  while (ready < 0 && errno == EINTR);
  if (ready <= 0)
    return 0;
  int dispatched = 0;
  for (size_t i = 0; i < fds.size(); ++i) {
    // Hang-up and error dispatch as well, like readable data. The count returned is the number of
    // sources dispatched.
    if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
      dispatchEventSource(current[i].id);
      ++dispatched;
    }
  }
  return dispatched;
}

} // namespace Kelo::Orbis
