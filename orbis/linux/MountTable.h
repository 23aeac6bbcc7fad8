#pragma once
// The mount points of /proc/self/mountinfo, the Linux stand-in for drive letters.

#include <set>
#include <string>
#include <string_view>

namespace Kelo::Orbis::DETAIL {

// The mount point field (the fifth) of each line, with the octal escapes of the kernel
// ("\040" for a blank) undone. Malformed lines are skipped.
std::set<std::string> parseMountPoints(std::string_view mountinfo);

} // namespace Kelo::Orbis::DETAIL
