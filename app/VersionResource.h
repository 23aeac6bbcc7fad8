#pragma once
// The executable's version resource: type "VERSION", number 1, lines of "Key=Value" made from
// the project version at build time.

#include "orbis/Resources.h"

#include <optional>
#include <string>
#include <string_view>

namespace Kelo {

// The value of one key of the module's version resource; empty when the resource or the key is
// missing, or the value is empty.
std::optional<std::string> readVersionString(Orbis::ModuleHandle module, std::string_view key);

// The same look-up in the text of a version resource.
std::optional<std::string> versionStringOf(std::string_view text, std::string_view key);

} // namespace Kelo
