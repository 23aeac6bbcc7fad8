/*
 * Handles the start-up id given by a launcher: reading it from the environment, pulling the launch
 * time out of its "_TIME" suffix, and sending the quoted "remove" message to the root window as a
 * series of 20-byte client messages. complete sends the message at most once, because it marks the
 * object completed and pending() then returns false.
 */
#include "facet/x11/X11StartupNotification.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Kelo::Facet::DETAIL {

void X11StartupNotification::takeFromEnvironment()
{
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id != nullptr && *id != '\0')
    m_id = id;
  ::unsetenv("DESKTOP_STARTUP_ID");
}

std::optional<unsigned long> X11StartupNotification::timeOf(const std::string& id)
{
  const size_t at = id.rfind("_TIME");
  if (at == std::string::npos)
    return std::nullopt;
  // Example: "launcher_TIME4567" gives the digits "4567" and the time 4567; "x_TIME" or
  // "x_TIME12a" give none.
  const std::string digits = id.substr(at + 5);
  if (digits.empty() || digits.size() > 10 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const unsigned long long time = std::strtoull(digits.c_str(), nullptr, 10);
  // X server times are 32-bit; 0 would mean "never focus".
  if (time == 0 || time > 0xFFFFFFFFull)
    return std::nullopt;
  return static_cast<unsigned long>(time);
}

std::string X11StartupNotification::removeMessage(const std::string& id)
{
  std::string message = "remove: ID=\"";
  for (const char c : id) {
    if (c == '"' || c == '\\')
      message += '\\';
    message += c;
  }
  message += '"';
  return message;
}

void X11StartupNotification::complete(Display* display, Window window)
{
  if (!pending() || display == nullptr)
    return;
  m_completed = true;
  // The message travels in 20-byte pieces to the root window, the terminating zero included; the
  // first piece has a type of its own.
  const std::string message = removeMessage(m_id);
  const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
  const Window root = DefaultRootWindow(display);
  const size_t length = message.size() + 1;
  // Example: a 45-character message is 46 bytes with its terminating zero, so three events go out
  // with 20, 20 and 6 bytes; the zero-initialised event pads the last one.
  for (size_t offset = 0; offset < length; offset += 20) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = offset == 0 ? begin : more;
    event.xclient.format = 8;
    std::memcpy(event.xclient.data.b, message.c_str() + offset, std::min<size_t>(20, length - offset));
    XSendEvent(display, root, False, PropertyChangeMask, &event);
  }
  XFlush(display);
}

} // namespace Kelo::Facet::DETAIL
