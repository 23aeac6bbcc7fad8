/*
 * Locates the sim bus folder from the environment, checks that it is a private folder of this
 * user, validates device socket names and takes the port path out of them, and connects to a
 * device socket. connectDevice relies on isDeviceName to keep a name inside the folder, and after
 * connecting checks the peer with peerIsSameUser, so both the folder and each connection are tied
 * to the calling user. Failures come back as the error codes of ErrorCodes.h.
 */
#include "driver/sim/SimBusFolder.h"

#include "driver/PortPath.h"

#include "driver/ErrorCodes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Kelo::Driver::SimBus {

std::filesystem::path folder()
{
  // An empty variable is treated as unset and falls through to the next choice.
  if (const char* folder = std::getenv("KELO_USB_SIM_DIR"); folder && *folder)
    return folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    return std::filesystem::path(runtime) / "kelo-usb-sim";
  // The last choice is a per-user name in /tmp, e.g. uid 1000 gives /tmp/kelo-usb-sim-1000;
  // prepare still checks its owner and mode, since /tmp is shared.
  return "/tmp/kelo-usb-sim-" + std::to_string(getuid());
}

bool prepare(const std::filesystem::path& folder, bool create, std::string& reason)
{
  struct stat status {};
  // lstat, not stat, so a symbolic link at the folder's path is seen as a link and refused below
  // instead of being followed.
  if (lstat(folder.c_str(), &status) != 0) {
    if (errno != ENOENT || !create) {
      reason = folder.string() + ": " + std::strerror(errno);
      return false;
    }
    // EEXIST is tolerated because another process may create the folder between the lstat and the
    // mkdir; the second lstat then checks whatever is there.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      reason = folder.string() + ": " + std::strerror(errno);
      return false;
    }
    if (lstat(folder.c_str(), &status) != 0) {
      reason = folder.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!S_ISDIR(status.st_mode)) {
    reason = folder.string() + ": not a folder";
    return false;
  }
  if (status.st_uid != getuid()) {
    reason = folder.string() + ": owned by another user";
    return false;
  }
  // Any group or other bit fails, e.g. mode 0750 has 0050 set and is refused.
  if ((status.st_mode & 077) != 0) {
    reason = folder.string() + ": open to other users (mode must be 0700)";
    return false;
  }
  return true;
}

bool isDeviceName(std::string_view name)
{
  // Refusing a leading '.' also excludes "." and "..", and the character set holds no '/', so a
  // valid name always stays one entry inside the folder.
  if (name.empty() || name.size() > 64 || name.front() == '.')
    return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_'))
      return false;
  return true;
}

std::string portPathOfDeviceName(std::string_view name)
{
  // Takes everything after the second '.': for "ab12.kelo-3.1-2.4" the candidate is "1-2.4", kept
  // only if isPortPath accepts it, else empty.
  const size_t first = name.find('.');
  if (first == std::string_view::npos)
    return {};
  const size_t second = name.find('.', first + 1);
  if (second == std::string_view::npos)
    return {};
  const std::string_view port = name.substr(second + 1);
  return Driver::isPortPath(port) ? std::string(port) : std::string();
}

bool peerIsSameUser(int socket)
{
  struct ucred credentials {};
  socklen_t length = sizeof credentials;
  // A failed query counts as a different user, so the caller refuses the connection.
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
    return false;
  return credentials.uid == getuid();
}

int connectDevice(const std::filesystem::path& folder, std::string_view name, uint32_t& error, bool enumerating)
{
  // Set first so every early return below reports file-not-found unless a later step replaces it.
  error = kErrorFileNotFound;
  if (!isDeviceName(name))
    return -1;
  const std::string path = (folder / std::string(name)).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminating zero; a longer path cannot be addressed and
  // counts as absent.
  if (path.size() >= sizeof address.sun_path)
    return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = kErrorOutOfMemory;
    return -1;
  }
  // A local connect waits only when the device's backlog is full; the send time-out bounds that.
  timeval limit{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // A device the user may not open (on hardware: no udev rule for it) is a socket without its
  // owner's read bit. Connecting needs only the write bit, so the bus still enumerates it, as
  // the kernel does such a device; opening it is refused here, for root too.
  struct stat status {};
  // The read-bit check applies only to opens, not to enumeration; a failed stat skips it and lets
  // connect decide.
  if (!enumerating && stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && (status.st_mode & S_IRUSR) == 0) {
    close(fd);
    error = kErrorAccessDenied;
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno == EACCES)
      error = kErrorAccessDenied;
    close(fd);
    return -1;
  }
  // Even inside a private folder, the listener must run as this user; otherwise the socket is
  // closed and access denied.
  if (!peerIsSameUser(fd)) {
    close(fd);
    error = kErrorAccessDenied;
    return -1;
  }
  error = kErrorSuccess;
  return fd;
}

} // namespace Kelo::Driver::SimBus
