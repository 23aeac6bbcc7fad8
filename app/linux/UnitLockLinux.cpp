/*
 * Guards a unit with an exclusive, non-blocking flock on a lock file named after its serial number
 * in the private runtime folder; acquire returns eHeld again while held, and release closes the
 * descriptor, which drops the lock.
 */
#include "app/UnitLock.h"

#include "orbis/KnownFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace Kelo {

std::string UnitLock::fileName(const std::string& serialNumber)
{
  std::string name = "vtr-unit-";
  for (const char c : serialNumber) {
    const auto byte = static_cast<unsigned char>(c);
    // Anything but letters, digits and '-' becomes %XX, so a serial cannot leave the folder: "A/1"
    // gives "vtr-unit-A%2F1.lock".
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '-') {
      name.push_back(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      name += escaped;
    }
  }
  return name + ".lock";
}

UnitLock::eResult UnitLock::acquire(const std::string& serialNumber)
{
  if (m_fd >= 0)
    return eResult::eHeld;
  const auto folder = Orbis::privateRuntimeFolder();
  if (serialNumber.empty() || folder.empty())
    return eResult::eUnavailable;
  const auto path = folder / fileName(serialNumber);
  // The file stays: removing a lock file races with a process that has just opened it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return eResult::eUnavailable;
  // EWOULDBLOCK means another open file holds the lock (eInUse); any other failure is
  // eUnavailable.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? eResult::eInUse : eResult::eUnavailable;
  }
  m_fd = fd;
  return eResult::eHeld;
}

void UnitLock::release()
{
  if (m_fd < 0)
    return;
  ::close(m_fd);
  m_fd = -1;
}

} // namespace Kelo
