// first-frame-probe: starts a window program and measures, from outside, how long it takes from
// exec to the first pixels it puts into its top-level window, and how much memory it holds then.
//
//   first-frame-probe [--settle MS] [--limit MS] [--verbose] -- PROGRAM [ARGUMENTS...]
//
// Before starting the program the probe asks the X server for damage reports on the root window.
// Drawing into any window that is not redirected lands in the screen's pixels, so every drawing
// request that reaches the screen raises a damage report with the screen rectangle it touched:
// nothing the program draws can slip by before the probe starts watching one of its windows. The
// probe also follows the root window's children: the first window mapped after the start that is
// not override-redirect is the program's window, and the first damage inside it after its map is
// the first presented frame. The time is taken when the damage report arrives, which the server
// sends once it has carried out the drawing, so both the program's start-up and its flush count.
//
// Windows measured this way need no background (or the server's own erase on map would count as
// a frame); the probe prints the damage it saw with --verbose, so that can be checked.
//
// After the first frame the probe waits --settle milliseconds (default 500), reads VmHWM, RssAnon
// and RssFile from /proc/PID/status, ends the program with SIGTERM (SIGKILL a second later) and
// prints one line:
//   map_ms=… first_frame_ms=… first_frame_cpu_ms=… vmhwm_kib=… rss_anon_kib=… rss_file_kib=…
// first_frame_cpu_ms is the CPU time the program's threads had used by then (from
// /proc/PID/task/*/schedstat): unlike the wall times it hardly changes when other work shares the
// machine.
// It exits 1, printing why, when the program ends or shows nothing within --limit (default 30 s).
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

double nowMs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct tMemory {
  long peak = -1, anonymous = -1, file = -1;
};

tMemory readMemory(pid_t pid)
{
  tMemory memory;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  std::string rest;
  while (status >> key) {
    long* target = key == "VmHWM:"     ? &memory.peak
                   : key == "RssAnon:" ? &memory.anonymous
                   : key == "RssFile:" ? &memory.file
                                       : nullptr;
    if (target)
      status >> *target;
    std::getline(status, rest);
  }
  return memory;
}

// CPU time the program's threads have had so far (threads that already ended are not counted).
double cpuMs(pid_t pid)
{
  double total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedule(task.path() / "schedstat");
    unsigned long long nanoseconds = 0;
    if (schedule >> nanoseconds)
      total += double(nanoseconds) / 1e6;
  }
  return total;
}

void endProgram(pid_t pid)
{
  kill(pid, SIGTERM);
  for (int step = 0; step < 100; ++step) {
    if (waitpid(pid, nullptr, WNOHANG) == pid)
      return;
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

struct tOptions {
  int settleMs = 500;
  int limitMs = 30'000;
  bool verbose = false;
  char** program = nullptr;
};

bool parseOptions(int argc, char** argv, tOptions& options)
{
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") {
      if (i + 1 >= argc)
        return false;
      options.program = argv + i + 1;
      return true;
    }
    if (argument == "--verbose")
      options.verbose = true;
    else if (argument == "--settle" && i + 1 < argc)
      options.settleMs = std::atoi(argv[++i]);
    else if (argument == "--limit" && i + 1 < argc)
      options.limitMs = std::atoi(argv[++i]);
    else
      return false;
  }
  return false;
}

struct tRectangle {
  int x = 0, y = 0, width = 0, height = 0;
  bool intersects(const XRectangle& other) const
  {
    return other.x < x + width && x < other.x + other.width && other.y < y + height && y < other.y + other.height;
  }
};

} // namespace

int main(int argc, char** argv)
{
  tOptions options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: first-frame-probe [--settle MS] [--limit MS] [--verbose] -- PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first-frame-probe: no display\n");
    return 2;
  }
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "first-frame-probe: the server has no damage extension\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XDamageCreate(display, root, XDamageReportRawRectangles);
  XSync(display, False);

  const double start = nowMs();
  pid_t pid = 0;
  if (posix_spawnp(&pid, options.program[0], nullptr, nullptr, options.program, environ) != 0) {
    std::fprintf(stderr, "first-frame-probe: cannot start %s\n", options.program[0]);
    return 2;
  }

  Window window = 0;
  tRectangle area;
  double mapMs = -1, frameMs = -1, frameCpuMs = -1;
  const int descriptor = ConnectionNumber(display);
  while (frameMs < 0) {
    while (frameMs < 0 && XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      const double at = nowMs() - start;
      if (event.type == MapNotify && event.xmap.event == root && !window && !event.xmap.override_redirect) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, event.xmap.window, &attributes) && attributes.c_class == InputOutput) {
          window = event.xmap.window;
          area = {attributes.x, attributes.y, attributes.width, attributes.height};
          mapMs = at;
          if (options.verbose)
            std::fprintf(stderr, "%9.3f ms map 0x%lx %dx%d+%d+%d\n", at, window, area.width, area.height, area.x,
                         area.y);
        }
      } else if (event.type == ConfigureNotify && event.xconfigure.window == window) {
        area = {event.xconfigure.x, event.xconfigure.y, event.xconfigure.width, event.xconfigure.height};
      } else if (event.type == damageEvent + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        const bool inside = window && area.intersects(damage.area);
        if (options.verbose)
          std::fprintf(stderr, "%9.3f ms damage %dx%d+%d+%d%s\n", at, damage.area.width, damage.area.height,
                       damage.area.x, damage.area.y, inside ? " (in the window)" : "");
        if (inside) {
          frameMs = at;
          frameCpuMs = cpuMs(pid);
        }
      }
    }
    if (frameMs >= 0)
      break;
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "first-frame-probe: %s ended before its first frame\n", options.program[0]);
      return 1;
    }
    const double left = options.limitMs - (nowMs() - start);
    if (left <= 0) {
      std::fprintf(stderr, "first-frame-probe: no frame from %s within %d ms\n", options.program[0], options.limitMs);
      endProgram(pid);
      return 1;
    }
    // Short waits, so that a program that ends is noticed without a child signal handler.
    pollfd readable{descriptor, POLLIN, 0};
    poll(&readable, 1, left < 50 ? int(left) + 1 : 50);
  }

  // The settling time; with --verbose the damage that follows the first frame is shown too, so
  // that a first report that was only an erase would show up as a second full frame soon after.
  const double settleEnd = nowMs() + options.settleMs;
  for (double left = options.settleMs; left > 0; left = settleEnd - nowMs()) {
    pollfd readable{descriptor, POLLIN, 0};
    poll(&readable, 1, int(left) + 1);
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (options.verbose && event.type == damageEvent + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        std::fprintf(stderr, "%9.3f ms damage %dx%d+%d+%d%s\n", nowMs() - start, damage.area.width, damage.area.height,
                     damage.area.x, damage.area.y, area.intersects(damage.area) ? " (in the window)" : "");
      }
    }
  }
  const tMemory memory = readMemory(pid);
  endProgram(pid);
  std::printf(
      "map_ms=%.3f first_frame_ms=%.3f first_frame_cpu_ms=%.3f vmhwm_kib=%ld rss_anon_kib=%ld rss_file_kib=%ld\n",
      mapMs, frameMs, frameCpuMs, memory.peak, memory.anonymous, memory.file);
  XCloseDisplay(display);
  return 0;
}
