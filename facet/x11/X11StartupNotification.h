#pragma once
// The desktop's start-up notification. A launcher hands the program an id in DESKTOP_STARTUP_ID,
// ending in "_TIME<n>" with the server time of the click that started it. The first window
// carries the id (_NET_STARTUP_ID) and that time as its user time, so the window manager gives
// it the focus; once it shows, a "remove" message ends the launch feedback (the busy cursor).

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace Kelo::Facet::DETAIL {

class X11StartupNotification {
public:
  // Takes the id from the environment and removes it there, so that programs started from this
  // one do not claim the same launch.
  void takeFromEnvironment();
  const std::string& id() const { return m_id; }
  bool pending() const { return !m_id.empty() && !m_completed; }

  // Sends the "remove" message for the id, once.
  void complete(Display* display, Window window);

  // The server time a launch id names ("…_TIME<decimal>"); none when it names none.
  static std::optional<unsigned long> timeOf(const std::string& id);
  // The message that ends the launch, quoted as the protocol asks.
  static std::string removeMessage(const std::string& id);

private:
  std::string m_id;
  bool m_completed = false;
};

} // namespace Kelo::Facet::DETAIL
