// window-ping-probe: how long a window's event loop goes without running, measured from outside.
//
//   window-ping-probe [--interval MS] [--limit MS] [--log FILE] WINDOW
//
// Every --interval milliseconds (default 10) the probe sends the top-level WINDOW (an id, decimal
// or 0x-hex) a _NET_WM_PING, as a desktop does to tell a live window from a hung one, whether
// or not the earlier pings were answered. The window answers each from its event loop by sending
// the message back to the root window, so a ping's round trip is the time the loop took to come
// round to it, and with a ping every few milliseconds the longest round trip is the longest time
// the loop did not run. Pings carry a sequence number in the timestamp field, which the answer
// echoes.
//
// The probe runs until SIGTERM or SIGINT, then prints one line:
//   pings=… answered=… longest_ms=… p99_ms=… median_ms=…
// A ping still unanswered then counts with its age, so a window that hangs at the end is not
// missed. --log writes a line per ping: the wall-clock second it was sent (as bash's
// EPOCHREALTIME) and its round trip in milliseconds, so that a stall can be placed among the
// program's own output.
// Exits 1, after the line, when the window went away or --limit (default 600 s) passed first.
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

double secondsOf(clockid_t clock)
{
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double nowMs()
{
  return secondsOf(CLOCK_MONOTONIC) * 1e3;
}

struct tOptions {
  double intervalMs = 10;
  double limitMs = 600'000;
  const char* log = nullptr;
  Window window = 0;
};

bool parseOptions(int argc, char** argv, tOptions& options)
{
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--interval" && i + 1 < argc)
      options.intervalMs = std::atof(argv[++i]);
    else if (argument == "--limit" && i + 1 < argc)
      options.limitMs = std::atof(argv[++i]);
    else if (argument == "--log" && i + 1 < argc)
      options.log = argv[++i];
    else if (!options.window && argument[0] != '-')
      options.window = std::strtoul(argv[i], nullptr, 0);
    else
      return false;
  }
  return options.window && options.intervalMs > 0;
}

// Set by the error handler: the ping is the only request that names the window.
bool windowGone = false;

int noteError(Display*, XErrorEvent* error)
{
  if (error->error_code == BadWindow)
    windowGone = true;
  return 0;
}

struct tPing {
  double sentMs;
  double sentWallSeconds;
};

struct tRoundTrip {
  double sentWallSeconds;
  double milliseconds;
};

class PingProbe {
public:
  PingProbe(Display* display, Window window) : m_display(display), m_window(window)
  {
    m_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    m_ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answers go to the root window with the substructure masks; selecting the notify mask
    // is enough to hear them and leaves redirection to a window manager, if one runs.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  }

  void send()
  {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = m_protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(m_ping);
    event.xclient.data.l[1] = m_nextSequence;
    event.xclient.data.l[2] = long(m_window);
    XSendEvent(m_display, m_window, False, NoEventMask, &event);
    XFlush(m_display);
    m_pending[m_nextSequence++] = {nowMs(), secondsOf(CLOCK_REALTIME)};
  }

  void readAnswers()
  {
    while (XPending(m_display)) {
      XEvent event;
      XNextEvent(m_display, &event);
      const double at = nowMs();
      if (event.type != ClientMessage || event.xclient.message_type != m_protocols ||
          Atom(event.xclient.data.l[0]) != m_ping || Window(event.xclient.data.l[2]) != m_window)
        continue;
      const auto ping = m_pending.find(event.xclient.data.l[1]);
      if (ping == m_pending.end())
        continue;
      m_roundTrips.push_back({ping->second.sentWallSeconds, at - ping->second.sentMs});
      m_pending.erase(ping);
    }
  }

  // Pings still unanswered count with their age.
  std::vector<tRoundTrip> finish()
  {
    const double at = nowMs();
    for (const auto& [sequence, ping] : m_pending)
      m_roundTrips.push_back({ping.sentWallSeconds, at - ping.sentMs});
    m_answered = m_roundTrips.size() - m_pending.size();
    m_pending.clear();
    return m_roundTrips;
  }

  size_t answered() const { return m_answered; }

private:
  Display* m_display;
  Window m_window;
  Atom m_protocols = None;
  Atom m_ping = None;
  long m_nextSequence = 1;
  std::map<long, tPing> m_pending;
  std::vector<tRoundTrip> m_roundTrips;
  size_t m_answered = 0;
};

// The smallest round trip that at least `fraction` of all are not longer than.
double percentile(std::vector<double> sorted, double fraction)
{
  if (sorted.empty())
    return 0;
  const auto rank = size_t(std::ceil(fraction * double(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

void report(const std::vector<tRoundTrip>& roundTrips, size_t answered, const char* log)
{
  std::vector<double> milliseconds;
  for (const tRoundTrip& roundTrip : roundTrips)
    milliseconds.push_back(roundTrip.milliseconds);
  std::sort(milliseconds.begin(), milliseconds.end());
  std::printf("pings=%zu answered=%zu longest_ms=%.1f p99_ms=%.1f median_ms=%.1f\n", roundTrips.size(), answered,
              milliseconds.empty() ? 0.0 : milliseconds.back(), percentile(milliseconds, 0.99),
              percentile(milliseconds, 0.5));
  if (!log)
    return;
  if (FILE* file = std::fopen(log, "w")) {
    for (const tRoundTrip& roundTrip : roundTrips)
      std::fprintf(file, "%.6f %.1f\n", roundTrip.sentWallSeconds, roundTrip.milliseconds);
    std::fclose(file);
  } else {
    std::fprintf(stderr, "window-ping-probe: cannot write %s\n", log);
  }
}

} // namespace

int main(int argc, char** argv)
{
  tOptions options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: window-ping-probe [--interval MS] [--limit MS] [--log FILE] WINDOW\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "window-ping-probe: no display\n");
    return 2;
  }
  XSetErrorHandler(noteError);

  // The stop signals stay blocked except inside the wait, so one that comes between two looks at
  // the flag still ends the wait at once.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigset_t waitMask;
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  static volatile sig_atomic_t stopRequested = 0;
  struct sigaction onStop {};
  onStop.sa_handler = [](int) { stopRequested = 1; };
  sigaction(SIGTERM, &onStop, nullptr);
  sigaction(SIGINT, &onStop, nullptr);

  PingProbe probe(display, options.window);
  const double start = nowMs();
  double nextPing = start;
  const char* failure = nullptr;
  while (!stopRequested) {
    double now = nowMs();
    if (now >= nextPing) {
      probe.send();
      // After a hold-up of the probe itself the pace starts over rather than catching up.
      nextPing = now - nextPing < options.intervalMs ? nextPing + options.intervalMs : now + options.intervalMs;
    }
    // Reading the connection also delivers the error that a ping to a window that is gone raises.
    probe.readAnswers();
    if (windowGone) {
      failure = "the window is gone";
      break;
    }
    now = nowMs();
    if (now - start >= options.limitMs) {
      failure = "the time limit passed";
      break;
    }
    pollfd readable{ConnectionNumber(display), POLLIN, 0};
    const double waitMs = std::max(0.0, nextPing - now);
    const timespec wait{time_t(waitMs / 1e3), long(std::fmod(waitMs, 1e3) * 1e6)};
    ppoll(&readable, 1, &wait, &waitMask);
  }
  const std::vector<tRoundTrip> roundTrips = probe.finish();
  report(roundTrips, probe.answered(), options.log);
  XCloseDisplay(display);
  if (failure) {
    std::fprintf(stderr, "window-ping-probe: %s\n", failure);
    return 1;
  }
  return 0;
}
