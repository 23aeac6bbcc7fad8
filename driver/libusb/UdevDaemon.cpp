#include "driver/libusb/UdevDaemon.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Kelo::Driver {

namespace {
constexpr char kControlSocket[] = "/run/udev/control";
}

bool udevDaemonRunning()
{
  // The socket file outlives a udevd that was stopped, so only a connection tells; a user who may
  // not connect (the socket is root's) takes its presence for the answer.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, kControlSocket, sizeof kControlSocket);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return access(kControlSocket, F_OK) == 0;
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                         errno == EAGAIN || errno == EINPROGRESS;
  const bool refusedToUs = !connected && (errno == EACCES || errno == EPERM);
  close(fd);
  return connected || refusedToUs;
}

} // namespace Kelo::Driver
