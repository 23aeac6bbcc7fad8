#include "tools/vtr-flash/InterruptSignal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <unistd.h>

namespace Kelo::Flash {

namespace {
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t g_raised = 0; // the first signal's number
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

constexpr char kNotice[] = "\nvtr-flash: interrupted, stopping at the next safe point (do not unplug the unit)\n";

void onInterrupt(int signal)
{
  const int saved = errno;
  if (!g_raised) {
    ssize_t ignored = ::write(STDERR_FILENO, kNotice, sizeof kNotice - 1);
    (void)ignored;
    g_raised = signal;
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
  g_raised = 0;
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
  return g_raised != 0;
}

int InterruptSignal::signalNumber() const
{
  return g_raised;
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
