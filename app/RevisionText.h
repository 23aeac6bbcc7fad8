#pragma once
#include <cstdint>
#include <string>

namespace Kelo {

// A 16-bit device release as "major.minor.patch": v >> 8, (v >> 4) & 0xF, v & 0xF.
// 0x0187 gives "1.8.7"; 0x1A0F gives "26.0.15".
std::string revisionText(uint16_t release);

} // namespace Kelo
