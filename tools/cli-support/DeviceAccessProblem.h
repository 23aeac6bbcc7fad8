#pragma once
// Why a tool that looked for controllers found none it could use, in words the user can act on:
// a simulated bus folder that is refused as unsafe, a controller this user may not open, or one
// that another program holds.

#include <string>

namespace Kelo::CliSupport {

// Empty when nothing explains it (no controller is connected).
std::string deviceAccessProblem();

} // namespace Kelo::CliSupport
