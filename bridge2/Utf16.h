#pragma once
// UTF-16 text from devices (string descriptors, HID strings) made UTF-8.

#include <cstdint>
#include <span>
#include <string>

namespace Kelo::Bridge2 {

// Converts code units to UTF-8; an unpaired surrogate is skipped, the rest of the text kept.
std::string utf16ToUtf8(std::span<const uint16_t> units);

} // namespace Kelo::Bridge2
