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

namespace {

using namespace Kelo::DeviceSim;

// Signals arrive through a descriptor so the main thread can wait with a plain poll.
int blockTerminationSignals()
{
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signalfd(-1, &signals, SFD_CLOEXEC);
}

// A received image never replaces a file that was there before the simulator started.
bool imageFilesAreNew(const tSimOptions& options)
{
  for (const auto& unit : options.units) {
    struct stat existing {};
    if (!unit.imageOut.empty() && lstat(unit.imageOut.c_str(), &existing) == 0) {
      std::fprintf(stderr, "vtr-device-sim: --image-out %s exists; remove it or name another file\n",
                   unit.imageOut.c_str());
      return false;
    }
  }
  return true;
}

// The log file, appended to and never reached through a symbolic link; -1 when none is asked for
// (or it cannot be opened, which is reported).
int openLog(const std::string& file, bool& failed)
{
  failed = false;
  if (file.empty())
    return -1;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "vtr-device-sim: cannot open the log %s: %s\n", file.c_str(), std::strerror(errno));
    failed = true;
  }
  return fd;
}

void sendEventLines(SimServer& server, const tSimOptions& options, int logFd)
{
  if (options.quiet && logFd < 0)
    return;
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
}

bool plugUnits(SimServer& server, const tSimOptions& options)
{
  for (const auto& unit : options.units) {
    const size_t index = server.addUnit(unit);
    if (!server.unitStatus(index).plugged) {
      // The unit logged why; a launcher waiting on the ready descriptor sees it closed unwritten.
      std::fprintf(stderr, "vtr-device-sim: unit %s could not be plugged into %s\n", unit.serialNumber().c_str(),
                   server.busFolder().c_str());
      return false;
    }
  }
  return true;
}

// Every unit is listening under its visible name, so a client that looks now finds it.
bool tellReady(int readyFd)
{
  static const char kReady[] = "ready\n";
  const bool written = write(readyFd, kReady, sizeof kReady - 1) == static_cast<ssize_t>(sizeof kReady - 1);
  const int error = errno;
  close(readyFd);
  if (!written)
    std::fprintf(stderr, "vtr-device-sim: cannot write to the ready descriptor %d: %s\n", readyFd,
                 std::strerror(error));
  return written;
}

void waitForTerminationSignal(int signalFd)
{
  for (;;) {
    pollfd fd{signalFd, POLLIN, 0};
    if (poll(&fd, 1, 1000) > 0)
      return;
  }
}

} // namespace

int main(int argc, char** argv)
{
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

  const int signalFd = blockTerminationSignals();
  if (!imageFilesAreNew(options))
    return 2;
  bool logFailed = false;
  const int logFd = openLog(options.logFile, logFailed);
  if (logFailed)
    return 2;

  SimServer server(options.busFolder);
  sendEventLines(server, options, logFd);
  if (!server.start(error)) {
    std::fprintf(stderr, "vtr-device-sim: %s\n", error.c_str());
    return 1;
  }
  if (!options.quiet) {
    std::fprintf(stdout, "bus=%s\n", server.busFolder().c_str());
    std::fflush(stdout);
  }
  if (!plugUnits(server, options) || (options.readyFd >= 0 && !tellReady(options.readyFd))) {
    server.stop();
    return 1;
  }

  waitForTerminationSignal(signalFd);
  server.stop();
  if (logFd >= 0)
    close(logFd);
  return 0;
}
