#include "tools/vtr-flash/InterruptSignal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <unistd.h>

namespace Kelo::Flash {

namespace {
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The first signal's number. Set by the handler on whichever thread takes the signal and read by
// every unit's session thread, so it is an atomic, lock-free and thus safe in a handler.
std::atomic<int> g_raised{0};
static_assert(std::atomic<int>::is_always_lock_free);
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

constexpr char kNotice[] = "\nvtr-flash: interrupted, stopping at the next safe point (do not unplug the unit)\n";

void onInterrupt(int signal)
{
  const int saved = errno;
  int none = 0;
  if (g_raised.compare_exchange_strong(none, signal)) {
    ssize_t ignored = ::write(STDERR_FILENO, kNotice, sizeof kNotice - 1);
    (void)ignored;
  }
  if (g_pipe[1] >= 0) {
    ssize_t ignored = ::write(g_pipe[1], "!", 1);
    (void)ignored;
  }
  errno = saved;
}
} // namespace

InterruptSignal::InterruptSignal()
{
  g_raised.store(0);
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    g_pipe[0] = g_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = &onInterrupt;
  sigemptyset(&action.sa_mask);
  // Restarted calls keep the driver's requests and the terminal question going; the program
  // looks at the flag itself.
  action.sa_flags = SA_RESTART;
  m_installed = true;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    m_installed = ::sigaction(kSignals[i], &action, &g_previous[i]) == 0 && m_installed;
}

InterruptSignal::~InterruptSignal()
{
  for (size_t i = 0; i < std::size(kSignals); ++i)
    ::sigaction(kSignals[i], &g_previous[i], nullptr);
  for (int& end : g_pipe) {
    if (end >= 0)
      ::close(end);
    end = -1;
  }
}

int InterruptSignal::fd() const
{
  return g_pipe[0];
}

sigset_t InterruptSignal::handledSignals()
{
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : kSignals)
    sigaddset(&signals, signal);
  return signals;
}

bool InterruptSignal::raised() const
{
  return g_raised.load() != 0;
}

int InterruptSignal::signalNumber() const
{
  return g_raised.load();
}

bool InterruptSignal::waitFor(int milliseconds) const
{
  if (raised())
    return true;
  if (g_pipe[0] < 0) {
    ::usleep(useconds_t(milliseconds) * 1000);
    return raised();
  }
  pollfd entry{g_pipe[0], POLLIN, 0};
  ::poll(&entry, 1, milliseconds);
  return raised();
}

} // namespace Kelo::Flash
