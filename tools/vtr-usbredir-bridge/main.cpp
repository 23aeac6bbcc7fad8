// vtr-usbredir-bridge: serves one simulated Vantor controller as the device side of usbredir on a
// Unix-domain socket, so that a virtual machine's emulated USB host controller (QEMU's usb-redir
// device) attaches it and the guest's own kernel enumerates, drives and re-enumerates it. The
// unit runs on a private sim bus of its own; event lines of the bridge and of the unit go to
// standard output.

#include "tools/vtr-device-sim/SimServer.h"
#include "tools/vtr-device-sim/UnitConfig.h"
#include "tools/vtr-usbredir-bridge/UsbredirBridge.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const char kUsage[] =
    "usage: vtr-usbredir-bridge --listen SOCKET [--ready-fd FD] --model 49|61|88 [unit options]\n"
    "  --listen SOCKET   the Unix-domain socket the virtual machine's usbredir character device connects to\n"
    "  --ready-fd FD     write \"ready\" and a line break to FD once the socket listens and the unit is plugged\n"
    "The unit options are vtr-device-sim's (see vtr-device-sim --help). The bridge serves one virtual\n"
    "machine and ends when it disconnects or on SIGINT/SIGTERM.\n";

// Each line is flushed so that event lines reach a pipe reader at once, in order with the unit's
// lines.
void printLine(const std::string& line)
{
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

int listenOn(const std::string& path)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit together with its terminating NUL; for example, a 108-byte sun_path holds at
  // most 107 characters.
  if (path.size() >= sizeof address.sun_path) {
    std::fprintf(stderr, "vtr-usbredir-bridge: socket path too long: %s\n", path.c_str());
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A socket file already at the path would make bind fail, so the path is unlinked first, even
  // when socket() failed.
  unlink(path.c_str());
  // A backlog of 1 suits the single peer accepted below.
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
    std::fprintf(stderr, "vtr-usbredir-bridge: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
    if (fd >= 0)
      close(fd);
    return -1;
  }
  return fd;
}

// A private bus folder, so that the bridge's unit is seen by nobody but the bridge.
std::filesystem::path makeBusFolder()
{
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/vtr-usbredir-bus-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so on success pattern holds the created folder. On
  // failure the empty path and errno reach the caller's message.
  if (!mkdtemp(pattern.data()))
    return {};
  return pattern;
}

} // namespace

int main(int argc, char** argv)
{
  using namespace Kelo;
  std::vector<std::string> unitArguments;
  std::string socketPath;
  int readyFd = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // --listen and --ready-fd take the next argument. As the last argument with no value, they
    // fall through to the unit options.
    if ((argument == "--listen" || argument == "--ready-fd") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (argument == "--listen")
        socketPath = value;
      else
        readyFd = std::atoi(value.c_str());
      continue;
    }
    // Everything else, unknown flags included, is left for parseUnit to accept or reject.
    unitArguments.push_back(argument);
  }
  DeviceSim::UnitConfig unit;
  std::string error;
  if (socketPath.empty() || !DeviceSim::parseUnit(unitArguments, unit, error)) {
    std::fprintf(stderr, "vtr-usbredir-bridge: %s\n%s", socketPath.empty() ? "--listen is missing" : error.c_str(),
                 kUsage);
    return 2;
  }

  // The signals are blocked and read through a signalfd, so they show up as a readable descriptor
  // in the poll loops instead of interrupting them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);

  const std::filesystem::path busFolder = makeBusFolder();
  if (busFolder.empty()) {
    std::fprintf(stderr, "vtr-usbredir-bridge: cannot make a bus folder: %s\n", std::strerror(errno));
    return 1;
  }
  int status = 1;
  {
    DeviceSim::SimServer server(busFolder);
    server.setLogSink(&printLine);
    const int listening = listenOn(socketPath);
    // The ready line is written only once the socket listens and the unit has plugged, so whoever
    // waits on the descriptor can connect right away.
    if (listening >= 0 && server.start(error) && server.unitStatus(server.addUnit(unit)).plugged) {
      if (readyFd >= 0) {
        static const char kReady[] = "ready\n";
        const bool written = write(readyFd, kReady, sizeof kReady - 1) == static_cast<ssize_t>(sizeof kReady - 1);
        close(readyFd);
        if (!written)
          std::fprintf(stderr, "vtr-usbredir-bridge: cannot write to the ready descriptor\n");
      }
      // Only one peer is ever accepted. A signal that arrives before it connects ends the program
      // with status 0.
      pollfd fds[2] = {{listening, POLLIN, 0}, {signalFd, POLLIN, 0}};
      while (poll(fds, 2, -1) < 0 && errno == EINTR) {
      }
      if (fds[0].revents & POLLIN) {
        const int peer = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer >= 0) {
          printLine("bridge event=peer-connected");
          // The unit is index 0, the only unit added to this private server.
          UsbredirBridge::UsbredirBridge bridge(server, 0, peer, &printLine);
          status = bridge.run(signalFd) ? 0 : 1;
          close(peer);
        }
      } else {
        status = 0;
      }
    } else if (!error.empty()) {
      std::fprintf(stderr, "vtr-usbredir-bridge: %s\n", error.c_str());
    }
    if (listening >= 0) {
      close(listening);
      unlink(socketPath.c_str());
    }
    // The server is stopped, and destroyed at the end of the block, before its bus folder is
    // removed.
    server.stop();
  }
  std::error_code ignored;
  // Removal errors are ignored, so they cannot change the exit status.
  std::filesystem::remove_all(busFolder, ignored);
  return status;
}
