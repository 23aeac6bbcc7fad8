#pragma once
// The single-instance channel: a Unix-domain socket named from the instance key in the user's
// runtime folder ($XDG_RUNTIME_DIR/kelo, or /tmp/kelo-<uid>; mode 0700 and owned by the user,
// else it is not used). Both sides check with SO_PEERCRED that the peer is the same user.
//
// Wire format of one hand-over, second copy to first: kind (u32, native order: 0 activation
// only, 10003 OpenFile, 10006 OpenUrl), length (u32, at most kMaxText), then that many bytes of
// UTF-8 text. The first copy answers one byte: 1 when the application handled it, else 0.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Kelo::Facet::DETAIL {

class InstanceChannel {
public:
  static constexpr uint32_t kMaxText = 64 * 1024;

  InstanceChannel() = default;
  ~InstanceChannel();
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

  // The socket path for a key, or empty when the runtime folder cannot be used safely.
  static std::filesystem::path socketPath(std::string_view key);

  // Connects to a running first copy of the same user; false when none answers.
  bool connect(const std::filesystem::path& path);
  // Sends one hand-over and waits (at most two seconds) for the answer; true when handled.
  bool handOver(uint32_t kind, std::string_view text);

  // Becomes the first copy: listens on the path (replacing a stale socket left by a dead copy).
  bool listen(const std::filesystem::path& path);
  int listenFd() const { return m_listenFd; }
  // Accepts one waiting peer of the same user, reads its hand-over (waiting at most one second)
  // and answers with what deliver returns. Peers of other users and malformed messages are
  // dropped.
  void serveOne(const std::function<bool(uint32_t kind, const std::string& text)>& deliver);

private:
  int m_listenFd = -1;
  int m_connectedFd = -1;
  std::filesystem::path m_listenPath;
};

} // namespace Kelo::Facet::DETAIL
