#pragma once
// Device interface paths: "\\?\usb#vid_ce1a&pid_4c50&rev_0180#<instance>#{<class guid>}".
// Callers may lower-case a path; everything here reads paths without regard to case.

#include "driver/InterfaceClass.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kelo::Driver {

std::string makeDevicePath(uint16_t vendorId, uint16_t productId, uint16_t release, std::string_view instance,
                           eInterfaceClass interfaceClass);

struct tDevicePathParts {
  std::string instance; // lower case
  tGuid classGuid;
};

// The instance and class of a path; nothing when the path does not have the form above.
std::optional<tDevicePathParts> parseDevicePath(std::string_view path);

} // namespace Kelo::Driver
