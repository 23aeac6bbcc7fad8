#pragma once
// USB numbers as the tools print them: vendor and product ids and release numbers (bcdDevice) as
// four lower-case hexadecimal digits, the way the driver's device paths and lsusb write them.

#include <cstdint>
#include <string>

namespace Kelo::CliSupport {

// "ce1a" for 0xCE1A, "0002" for 2.
std::string hex4(uint16_t value);

} // namespace Kelo::CliSupport
