/*
 * Hands a later copy's request to the first running copy over a Unix stream socket kept in a
 * private runtime folder. The later copy connects and sends a header of kind and text length, then
 * the text, and then waits up to two seconds for a one-byte answer. The first copy listens and
 * accepts peers of the same user, up to kMaxPeers. It buffers each peer's bytes without blocking
 * until one whole message has arrived, then delivers it and answers. Peers that miss kPeerDeadline
 * are dropped, and dropExpiredPeers tells the loop how long it may sleep.
 */
#include "facet/linux/InstanceChannel.h"

#include "orbis/KnownFolders.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace Kelo::Facet::DETAIL {

namespace {
bool samePeerUser(int fd)
{
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // SO_PEERCRED yields the uid of the connected process; a failed query counts as a different
  // user.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

// Reads or writes exactly `count` bytes before the deadline.
bool transfer(int fd, void* buffer, size_t count, bool reading, std::chrono::steady_clock::time_point deadline)
{
  auto* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    // The remaining time is rounded up, so a deadline a fraction of a millisecond away still gets
    // a 1 ms poll instead of failing at 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd entry{fd, short(reading ? POLLIN : POLLOUT), 0};
    const int ready = ::poll(&entry, 1, int(left.count()));
    // An interrupted poll retries with the timeout computed afresh from the same deadline.
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return false;
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
    const ssize_t done = reading ? ::recv(fd, bytes, count, 0) : ::send(fd, bytes, count, MSG_NOSIGNAL);
    if (done < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    // recv returning 0 means the peer closed before count bytes arrived, which fails the transfer.
    if (done <= 0)
      return false;
    bytes += done;
    count -= size_t(done);
  }
  return true;
}

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address)
{
  address = {};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // A path that leaves no room for the terminator in sun_path is refused rather than truncated.
  if (text.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

} // namespace

InstanceChannel::~InstanceChannel()
{
  for (const tPeer& peer : m_peers)
    ::close(peer.fd);
  if (m_connectedFd >= 0)
    ::close(m_connectedFd);
  // Only a listening channel unlinks its path, because connect never creates a socket file.
  if (m_listenFd >= 0) {
    ::close(m_listenFd);
    ::unlink(m_listenPath.c_str());
  }
}

std::filesystem::path InstanceChannel::socketPath(std::string_view key)
{
  const auto folder = Orbis::privateRuntimeFolder();
  if (folder.empty())
    return {};
  std::string name;
  // Characters other than letters, digits, '-' and '.' become '_', so the key "my app" gives
  // "my_app.sock".
  for (const char c : key)
    name.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' ? c : '_');
  // A name that is empty, longer than 64 characters or starts with '.' is replaced by one built
  // from the key's hash.
  if (name.size() > 64 || name.empty() || name[0] == '.')
    name = "instance-" + std::to_string(std::hash<std::string_view>{}(key));
  return folder / (name + ".sock");
}

bool InstanceChannel::connect(const std::filesystem::path& path)
{
  sockaddr_un address;
  if (path.empty() || !fillAddress(path, address))
    return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  // The connection is kept only if the listener runs as the same user.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !samePeerUser(fd)) {
    ::close(fd);
    return false;
  }
  m_connectedFd = fd;
  return true;
}

bool InstanceChannel::handOver(uint32_t kind, std::string_view text)
{
  // The text length must fit kMaxText, which servePeer enforces on the other side.
  if (m_connectedFd < 0 || text.size() > kMaxText)
    return false;
  const uint32_t header[2] = {kind, static_cast<uint32_t>(text.size())};
  char answer = 0;
  // One deadline for the whole exchange: the first copy answers at once or not at all.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The casts only fit transfer's void pointer; when sending, transfer reads the buffer and never
  // writes it.
  const bool sent = transfer(m_connectedFd, const_cast<uint32_t*>(header), sizeof header, false, deadline) &&
                    transfer(m_connectedFd, const_cast<char*>(text.data()), text.size(), false, deadline);
  const bool answered = sent && transfer(m_connectedFd, &answer, 1, true, deadline);
  ::close(m_connectedFd);
  m_connectedFd = -1;
  // Only an answer byte of 1 counts as delivered; 0, a timeout or a lost connection gives false.
  return answered && answer == 1;
}

bool InstanceChannel::listen(const std::filesystem::path& path)
{
  sockaddr_un address;
  if (path.empty() || !fillAddress(path, address))
    return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return false;
  // Nobody answered on the path, so a socket left there belongs to a copy that died.
  struct stat info {};
  // lstat does not follow a symbolic link, and only a socket owned by this user is removed.
  if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid())
    ::unlink(path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  m_listenFd = fd;
  m_listenPath = path;
  return true;
}

void InstanceChannel::acceptPeers()
{
  for (;;) {
    // The listener is non-blocking, so the loop ends at the first accept4 that fails, once the
    // queue is empty.
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
      return; // EAGAIN: nobody else is waiting
    // Peers of another user, and peers beyond kMaxPeers, are closed at once.
    if (!samePeerUser(fd) || m_peers.size() >= kMaxPeers) {
      ::close(fd);
      continue;
    }
    // Each peer gets its own deadline from the moment it is accepted, which dropExpiredPeers
    // checks.
    m_peers.push_back({fd, {}, std::chrono::steady_clock::now() + kPeerDeadline});
  }
}

std::vector<int> InstanceChannel::peerFds() const
{
  // A copy is returned, so the caller's list stays valid while servePeer and dropPeer erase
  // entries.
  std::vector<int> fds;
  for (const tPeer& peer : m_peers)
    fds.push_back(peer.fd);
  return fds;
}

void InstanceChannel::dropPeer(size_t index)
{
  ::close(m_peers[index].fd);
  // Erasing shifts later peers down one place, so a caller walking by index must not advance after
  // a drop.
  m_peers.erase(m_peers.begin() + static_cast<std::ptrdiff_t>(index));
}

void InstanceChannel::servePeer(int fd, const Deliver& deliver)
{
  size_t index = 0;
  while (index < m_peers.size() && m_peers[index].fd != fd)
    ++index;
  // A descriptor that is no longer in the list, for example a peer already dropped, is ignored.
  if (index == m_peers.size())
    return;
  tPeer& peer = m_peers[index];
  constexpr size_t kHeaderSize = 2 * sizeof(uint32_t);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return; // the rest comes later
    if (got <= 0) {
      dropPeer(index); // closed before its hand-over was complete
      return;
    }
    peer.received.append(buffer, size_t(got));
    // Fewer than eight bytes cannot hold the header yet, so reading continues.
    if (peer.received.size() < kHeaderSize)
      continue;
    uint32_t header[2];
    std::memcpy(header, peer.received.data(), kHeaderSize);
    // For kind 3 with text "abc" the message is 8 + 3 = 11 bytes; a twelfth byte, or a length over
    // kMaxText, drops the peer.
    if (header[1] > kMaxText || peer.received.size() > kHeaderSize + header[1]) {
      dropPeer(index);
      return;
    }
    if (peer.received.size() == kHeaderSize + header[1])
      break;
  }
  uint32_t header[2];
  std::memcpy(header, peer.received.data(), sizeof header);
  const std::string text = peer.received.substr(kHeaderSize);
  // Delivery may run application code that serves the loop again: the peer leaves the list first.
  const int peerFd = peer.fd;
  m_peers.erase(m_peers.begin() + static_cast<std::ptrdiff_t>(index));
  // deliver's result becomes the answer byte: 1 when it returns true, else 0.
  const char answer = deliver(header[0], text) ? 1 : 0;
  // One byte into an empty socket buffer does not block; a peer that went away just misses it.
  (void)::send(peerFd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(peerFd);
}

// Drops every peer past its deadline and returns the milliseconds, rounded up, until the earliest
// remaining deadline. With no peers it returns −1, which lets poll wait without a timeout.
int InstanceChannel::dropExpiredPeers()
{
  const auto now = std::chrono::steady_clock::now();
  int nextMs = -1;
  for (size_t i = 0; i < m_peers.size();) {
    if (m_peers[i].deadline <= now) {
      dropPeer(i);
      continue;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_peers[i].deadline - now).count();
    if (nextMs < 0 || left < nextMs)
      nextMs = int(left);
    ++i;
  }
  return nextMs;
}

} // namespace Kelo::Facet::DETAIL
