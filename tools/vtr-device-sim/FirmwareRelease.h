#pragma once
// The release file inside the controller's firmware image: the text "1.8.7" (a line break may
// follow) at /etc/vtr-release of the ext4 root file system. The simulated controller reads it
// after a download and reports that release (bcdDevice) when it comes back in run-time mode.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelo::DeviceSim {

inline constexpr const char* kReleaseFilePath = "/etc/vtr-release";

// "1.8.7" -> 0x0187: major (0-255), minor and patch (0-15 each), as the device release packs them.
// Leading and trailing white space is allowed; anything else gives nothing.
std::optional<uint16_t> parseRelease(std::string_view text);
// 0x0187 -> "1.8.7".
std::string releaseText(uint16_t release);

} // namespace Kelo::DeviceSim
