/*
 * Maps accessible objects onto the AT-SPI bus's vocabulary: object ids to and from paths, roles
 * and state flags to the protocol's numbers and names, and event names to registered patterns.
 * Nothing keeps state, and appendAtspiReference and atspiStateWords write only into what they are
 * given.
 */
#include "trellis/linux/AtspiWire.h"

#include <systemd/sd-bus.h>

#include <charconv>
#include <vector>

namespace Kelo::Trellis::DETAIL {

namespace {
// AT-SPI's numbering of states (AtspiStateType).
constexpr uint32_t kStateActive = 1;
constexpr uint32_t kStateEnabled = 8;
constexpr uint32_t kStateFocusable = 11;
constexpr uint32_t kStateFocused = 12;
constexpr uint32_t kStateModal = 16;
constexpr uint32_t kStateMultiLine = 17;
constexpr uint32_t kStateSensitive = 24;
constexpr uint32_t kStateShowing = 25;
constexpr uint32_t kStateSingleLine = 26;
constexpr uint32_t kStateVisible = 30;
constexpr uint32_t kStateIsDefault = 39;
constexpr uint32_t kStateReadOnly = 43;

void setBit(uint32_t words[2], uint32_t bit)
{
  // Bit n lands in word n / 32 at position n % 32, so read-only, 43, sets bit 11 of words[1].
  words[bit / 32] |= 1u << (bit % 32);
}

// Lower case without "-" and "_", split at ":".
std::vector<std::string> eventParts(std::string_view name)
{
  // Starting with one empty part lets the first characters append without a check.
  // "Object:StateChanged:Focused" and "object:state-changed:focused" both give {object,
  // statechanged, focused}.
  std::vector<std::string> parts(1);
  for (const char c : name) {
    if (c == ':')
      parts.emplace_back();
    else if (c != '-' && c != '_')
      parts.back() += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  // Trailing empty parts are dropped, so "object:" equals "object" and "" gives no parts at all,
  // which matches any event.
  while (!parts.empty() && parts.back().empty())
    parts.pop_back();
  return parts;
}
} // namespace

std::string atspiPath(uint32_t id)
{
  return id == 0 ? std::string(kAtspiRootPath) : std::string(kAtspiPathPrefix) + "/" + std::to_string(id);
}

std::optional<uint32_t> atspiIdOfPath(std::string_view path)
{
  if (path == kAtspiRootPath)
    return 0u;
  const std::string_view prefix = kAtspiPathPrefix;
  if (path.size() <= prefix.size() + 1 || path.substr(0, prefix.size()) != prefix || path[prefix.size()] != '/')
    return std::nullopt;
  // digits is never empty here. A leading zero also rejects ".../0", so id 0 only comes from the
  // root path.
  const std::string_view digits = path.substr(prefix.size() + 1);
  // Only the spelling atspiPath gives names an object: ".../07" is not ".../7".
  if (digits.front() == '0')
    return std::nullopt;
  uint32_t id = 0;
  // from_chars takes no sign for an unsigned type and reports values that overflow uint32_t as out
  // of range. The end check rejects trailing text such as ".../12x".
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return id;
}

uint32_t atspiRole(eAccessibleRole role)
{
  // AT-SPI's numbering of roles (AtspiRole).
  switch (role) {
  case eAccessibleRole::eNone: return 0;
  case eAccessibleRole::eApplication: return 75;
  case eAccessibleRole::eFrame: return 23;
  case eAccessibleRole::eDialog: return 16;
  case eAccessibleRole::eAlert: return 2;
  case eAccessibleRole::ePanel: return 39;
  case eAccessibleRole::ePushButton: return 43;
  case eAccessibleRole::eLabel: return 29;
  case eAccessibleRole::eProgressBar: return 42;
  case eAccessibleRole::eImage: return 27;
  }
  return 0;
}

const char* atspiRoleName(eAccessibleRole role)
{
  switch (role) {
  case eAccessibleRole::eNone: return "invalid";
  case eAccessibleRole::eApplication: return "application";
  case eAccessibleRole::eFrame: return "frame";
  case eAccessibleRole::eDialog: return "dialog";
  case eAccessibleRole::eAlert: return "alert";
  case eAccessibleRole::ePanel: return "panel";
  case eAccessibleRole::ePushButton: return "push button";
  case eAccessibleRole::eLabel: return "label";
  case eAccessibleRole::eProgressBar: return "progress bar";
  case eAccessibleRole::eImage: return "image";
  }
  return "invalid";
}

void atspiStateWords(uint32_t states, uint32_t words[2])
{
  namespace S = AccessibleState;
  words[0] = words[1] = 0;
  // An enabled object is reported as both enabled and sensitive.
  if (states & S::Enabled) {
    setBit(words, kStateEnabled);
    setBit(words, kStateSensitive);
  }
  if (states & S::Visible)
    setBit(words, kStateVisible);
  if (states & S::Showing)
    setBit(words, kStateShowing);
  if (states & S::Focusable)
    setBit(words, kStateFocusable);
  if (states & S::Focused)
    setBit(words, kStateFocused);
  if (states & S::Active)
    setBit(words, kStateActive);
  if (states & S::Modal)
    setBit(words, kStateModal);
  if (states & S::Default)
    setBit(words, kStateIsDefault);
  // Multi-line wins over single-line when both flags are set, and either one makes the object
  // read-only.
  if (states & (S::MultiLine | S::SingleLine)) {
    setBit(words, (states & S::MultiLine) ? kStateMultiLine : kStateSingleLine);
    setBit(words, kStateReadOnly);
  }
}

const char* atspiStateName(uint32_t state)
{
  namespace S = AccessibleState;
  // Only exact single flags match. Focusable, Modal, Default, the line flags and any combination
  // of flags give null.
  switch (state) {
  case S::Enabled: return "enabled";
  case S::Visible: return "visible";
  case S::Showing: return "showing";
  case S::Focused: return "focused";
  case S::Active: return "active";
  default: return nullptr;
  }
}

int appendAtspiReference(sd_bus_message* message, const std::string& busName, const std::string& path)
{
  // Returns sd-bus's result, which is negative on failure.
  return sd_bus_message_append(message, "(so)", busName.c_str(), path.c_str());
}

bool atspiEventMatches(std::string_view pattern, std::string_view event)
{
  const std::vector<std::string> wanted = eventParts(pattern);
  const std::vector<std::string> parts = eventParts(event);
  // A pattern with more parts than the event cannot match. An empty part inside the pattern
  // matches any part.
  if (wanted.size() > parts.size())
    return false;
  for (size_t i = 0; i < wanted.size(); ++i)
    if (!wanted[i].empty() && wanted[i] != parts[i])
      return false;
  return true;
}

} // namespace Kelo::Trellis::DETAIL
