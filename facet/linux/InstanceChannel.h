#pragma once
// The single-instance channel: a Unix-domain socket named from the instance key in the user's
// runtime folder ($XDG_RUNTIME_DIR/kelo, or /tmp/kelo-<uid>; mode 0700 and owned by the user,
// else it is not used). Both sides check with SO_PEERCRED that the peer is the same user.
//
// Wire format of one hand-over, second copy to first: kind (u32, native order: 0 activation
// only, 10003 OpenFile, 10006 OpenUrl), length (u32, at most kMaxText), then that many bytes of
// UTF-8 text. The first copy answers one byte: 1 when the application handled it, else 0.
//
// The first copy never blocks on a peer: every accepted peer is read as its bytes arrive, from
// the application loop, and dropped when its hand-over is not complete within one second, so a
// slow or stuck peer of the same user cannot freeze the user interface.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Facet::DETAIL {

class InstanceChannel {
public:
  static constexpr uint32_t kMaxText = 64 * 1024;
  // Peers served at once; more are turned away until one is done.
  static constexpr size_t kMaxPeers = 8;
  static constexpr std::chrono::milliseconds kPeerDeadline{1000};

  using Deliver = std::function<bool(uint32_t kind, const std::string& text)>;

  InstanceChannel() = default;
  ~InstanceChannel();
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

  // The socket path for a key, or empty when the runtime folder cannot be used safely.
  static std::filesystem::path socketPath(std::string_view key);

  // Connects to a running first copy of the same user; false when none answers.
  bool connect(const std::filesystem::path& path);
  // Sends one hand-over and waits for the answer, two seconds at most in all; true when the
  // first copy took it.
  bool handOver(uint32_t kind, std::string_view text);

  // Becomes the first copy: listens on the path (replacing a stale socket left by a dead copy).
  bool listen(const std::filesystem::path& path);
  int listenFd() const { return m_listenFd; }
  // Accepts the waiting peers of the same user without blocking; peers of other users are
  // dropped at once.
  void acceptPeers();
  // The descriptors of the peers being read, for the loop to poll.
  std::vector<int> peerFds() const;
  // Reads what a peer has sent; a complete hand-over is answered with what `deliver` returns and
  // the peer closed. Malformed or oversized messages drop the peer.
  void servePeer(int fd, const Deliver& deliver);
  // Drops peers past their deadline; the milliseconds until the next deadline, or -1 for none.
  int dropExpiredPeers();

private:
  struct tPeer {
    int fd = -1;
    std::string received;
    std::chrono::steady_clock::time_point deadline;
  };

  void dropPeer(size_t index);

  std::vector<tPeer> m_peers;
  int m_listenFd = -1;
  int m_connectedFd = -1;
  std::filesystem::path m_listenPath;
};

} // namespace Kelo::Facet::DETAIL
