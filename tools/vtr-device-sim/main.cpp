// vtr-device-sim: plugs simulated Vantor controllers into the sim bus and serves them until it is
// interrupted. Writes one line per event to standard output (see SimServer::events()); with
// --ready-fd it tells a launcher when every unit is on the bus.

#include "tools/vtr-device-sim/SimServer.h"
#include "tools/vtr-device-sim/UnitConfig.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
  using namespace Kelo::DeviceSim;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  for (const auto& argument : arguments)
    if (argument == "--help" || argument == "-h") {
      std::fputs(usageText(), stdout);
      return 0;
    }
  tSimOptions options;
  std::string error;
  if (!parseArguments(arguments, options, error)) {
    std::fprintf(stderr, "vtr-device-sim: %s\n%s", error.c_str(), usageText());
    return 2;
  }

  // Signals arrive through a descriptor so the main thread can wait with a plain poll.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

  // A received image never replaces a file that was there before the simulator started.
  for (const auto& unit : options.units) {
    struct stat existing {};
    if (!unit.imageOut.empty() && lstat(unit.imageOut.c_str(), &existing) == 0) {
      std::fprintf(stderr, "vtr-device-sim: --image-out %s exists; remove it or name another file\n",
                   unit.imageOut.c_str());
      return 2;
    }
  }
  int logFd = -1;
  if (!options.logFile.empty()) {
    logFd = ::open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (logFd < 0) {
      std::fprintf(stderr, "vtr-device-sim: cannot open the log %s: %s\n", options.logFile.c_str(),
                   std::strerror(errno));
      return 2;
    }
  }

  SimServer server(options.busFolder);
  if (!options.quiet || logFd >= 0)
    server.setLogSink(
        [quiet = options.quiet, logFd](const std::string& line) {
          if (!quiet) {
            std::fprintf(stdout, "%s\n", line.c_str());
            std::fflush(stdout);
          }
          if (logFd >= 0) {
            const std::string text = line + "\n";
            [[maybe_unused]] auto written = write(logFd, text.data(), text.size());
          }
        },
        options.logRequests);
  if (!server.start(error)) {
    std::fprintf(stderr, "vtr-device-sim: %s\n", error.c_str());
    return 1;
  }
  if (!options.quiet) {
    std::fprintf(stdout, "bus=%s\n", server.busFolder().c_str());
    std::fflush(stdout);
  }
  for (const auto& unit : options.units) {
    const size_t index = server.addUnit(unit);
    if (!server.unitStatus(index).plugged) {
      // The unit logged why; a launcher waiting on the ready descriptor sees it closed unwritten.
      std::fprintf(stderr, "vtr-device-sim: unit %s could not be plugged into %s\n", unit.serialNumber().c_str(),
                   server.busFolder().c_str());
      server.stop();
      return 1;
    }
  }
  if (options.readyFd >= 0) {
    // Every unit is listening under its visible name, so a client that looks now finds it.
    static const char kReady[] = "ready\n";
    const bool written = write(options.readyFd, kReady, sizeof kReady - 1) == static_cast<ssize_t>(sizeof kReady - 1);
    close(options.readyFd);
    if (!written) {
      std::fprintf(stderr, "vtr-device-sim: cannot write to the ready descriptor %d: %s\n", options.readyFd,
                   std::strerror(errno));
      server.stop();
      return 1;
    }
  }

  for (;;) {
    pollfd fd{signalFd, POLLIN, 0};
    if (poll(&fd, 1, 1000) > 0)
      break;
  }
  server.stop();
  if (logFd >= 0)
    close(logFd);
  return 0;
}
