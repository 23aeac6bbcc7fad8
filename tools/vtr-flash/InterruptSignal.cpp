#include "tools/vtr-flash/InterruptSignal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Kelo::Flash {

namespace {
volatile std::sig_atomic_t g_raised = 0;
int g_pipe[2] = {-1, -1};
struct sigaction g_previous;

constexpr char kNotice[] = "\nvtr-flash: interrupted, stopping at the next safe point (do not unplug the unit)\n";

void onInterrupt(int)
{
  const int saved = errno;
  if (!g_raised) {
    ssize_t ignored = ::write(STDERR_FILENO, kNotice, sizeof kNotice - 1);
    (void)ignored;
  }
  g_raised = 1;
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
  m_installed = ::sigaction(SIGINT, &action, &g_previous) == 0;
}

InterruptSignal::~InterruptSignal()
{
  if (m_installed)
    ::sigaction(SIGINT, &g_previous, nullptr);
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

bool InterruptSignal::raised() const
{
  return g_raised != 0;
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
