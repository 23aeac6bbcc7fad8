// The message loop on Linux: one poll(2) over the display connection, the posting and timer
// descriptors, the asynchronous event registry, the single-instance socket and Orbis's event
// sources. It sleeps until one of them is ready; nothing is polled by busy waiting.
#include "facet/loop/Application.h"

#include "facet/Platform.h"
#include "facet/linux/InstanceChannel.h"
#include "facet/loop/AsyncEventTargetRegistry.h"
#include "orbis/EventSources.h"

#include <poll.h>

#include <cerrno>
#include <vector>

namespace Kelo::Facet {

namespace {
enum class eSource { eDisplay, ePosted, eTimers, eEventTimers, eAsync, eInstance, eInstancePeer, eOrbis };

struct tWatch {
  eSource source;
  int id; // the Orbis source's id, or the hand-over peer's descriptor
};
} // namespace

int Application::run()
{
  std::vector<pollfd> fds;
  std::vector<tWatch> watches;
  const auto watch = [&](int fd, eSource source, int id = 0) {
    if (fd >= 0) {
      fds.push_back({fd, POLLIN, 0});
      watches.push_back({source, id});
    }
  };

  while (!m_quitRequested) {
    DETAIL::IPlatform* platform = DETAIL::platform();
    // Events the display library has already read never make its descriptor readable.
    if (platform)
      platform->processEvents();
    if (platform && platform->connectionLost())
      m_displayLost = true;
    if (m_quitRequested || m_displayLost)
      break;

    fds.clear();
    watches.clear();
    // Whatever bridge drives the window ticks (a timer descriptor, or a test's virtual time).
    AbstractEventTimerManagerOsBridge* bridge = m_eventTimers.bridge();
    AsyncEventTargetRegistry* registry = AsyncEventTargetRegistry::instance();
    if (platform)
      watch(platform->connectionFd(), eSource::eDisplay);
    watch(m_dispatcher->postHandle(), eSource::ePosted);
    watch(m_dispatcher->timerHandle(), eSource::eTimers);
    if (bridge)
      watch(bridge->loopHandle(), eSource::eEventTimers);
    if (registry)
      watch(registry->wakeHandle(), eSource::eAsync);
    int timeoutMs = -1;
    if (m_instanceChannel) {
      timeoutMs = m_instanceChannel->dropExpiredPeers();
      watch(m_instanceChannel->listenFd(), eSource::eInstance);
      for (const int peer : m_instanceChannel->peerFds())
        watch(peer, eSource::eInstancePeer, peer);
    }
    for (const auto& source : Orbis::eventSources())
      watch(source.fd, eSource::eOrbis, source.id);

    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR)
      break;
    if (ready <= 0)
      continue;

    for (size_t i = 0; i < fds.size() && !m_quitRequested; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        continue;
      switch (watches[i].source) {
      case eSource::eDisplay:
        if (platform)
          platform->processEvents();
        break;
      case eSource::ePosted:
        // Posted work can keep the loop busy; window ticks must still come.
        m_eventTimers.catchUp();
        m_dispatcher->runPosted();
        break;
      case eSource::eTimers: m_dispatcher->runDueTimers(); break;
      case eSource::eEventTimers:
        if (bridge)
          bridge->onLoopReady();
        break;
      case eSource::eAsync:
        if (registry)
          registry->deliverPending();
        break;
      case eSource::eInstance:
        if (m_instanceChannel)
          m_instanceChannel->acceptPeers();
        break;
      case eSource::eInstancePeer: serveInstanceHandOver(watches[i].id); break;
      case eSource::eOrbis: Orbis::dispatchEventSource(watches[i].id); break;
      }
    }
  }
  m_quitRequested = false;
  return 0;
}

} // namespace Kelo::Facet
