// Termination signals through a signalfd: the loop serves them on the user-interface thread like
// any other descriptor, so no handler runs in the middle of the program's work.
#include "facet/loop/TerminationSignals.h"

#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "orbis/EventSources.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace Kelo::Facet::DETAIL {

namespace {
int receivedSignal = 0;
} // namespace

bool watchTerminationSignals()
{
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT})
    sigaddset(&signals, signal);
  const int fd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0)
    return false;
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  Orbis::addEventSource(fd, "termination signals", [fd] {
    signalfd_siginfo info{};
    if (::read(fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
      return;
    if (receivedSignal == 0)
      receivedSignal = static_cast<int>(info.ssi_signo);
    if (Application* application = currentApplication())
      application->quitNow();
  });
  return true;
}

int terminationSignal()
{
  return receivedSignal;
}

} // namespace Kelo::Facet::DETAIL
