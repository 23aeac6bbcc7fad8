#pragma once
// How accessible objects look on the AT-SPI accessibility bus: object paths, (bus name, path)
// references, role numbers and names, state bit sets, and the matching of event names against
// the patterns assistive technology registered for.

#include "trellis/accessibility/AccessibleNode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sd_bus_message;

namespace Kelo::Trellis::DETAIL {

// Every object path lies below this one; the application object is "<prefix>/root".
constexpr const char* kAtspiPathPrefix = "/org/a11y/atspi/accessible";
constexpr const char* kAtspiRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kAtspiNullPath = "/org/a11y/atspi/null";
constexpr const char* kAtspiCachePath = "/org/a11y/atspi/cache";

// The path of object `id` (0: the application).
std::string atspiPath(uint32_t id);
// The object id a path names; nothing for paths that are not ours.
std::optional<uint32_t> atspiIdOfPath(std::string_view path);

// The protocol's role number and English role name.
uint32_t atspiRole(eAccessibleRole role);
const char* atspiRoleName(eAccessibleRole role);
// The protocol's two 32-bit words of state bits for the object's states.
void atspiStateWords(uint32_t states, uint32_t words[2]);
// The protocol's state name of one reported state bit ("focused"); null for others.
const char* atspiStateName(uint32_t state);

// Appends a "(so)" reference.
int appendAtspiReference(sd_bus_message* message, const std::string& busName, const std::string& path);

// Whether an event ("object:state-changed:focused") falls under a registered pattern
// ("object:state-changed", "Object:StateChanged:Focused", "object", ""): patterns compare without
// regard to case, "-" and "_", part by part, and a shorter pattern covers every longer event.
bool atspiEventMatches(std::string_view pattern, std::string_view event);

} // namespace Kelo::Trellis::DETAIL
