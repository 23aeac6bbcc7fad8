#pragma once
// The text of a string descriptor reply, by the bLength rules the transport relies on.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Kelo::Bridge2 {

// The largest reply a string descriptor read asks for.
inline constexpr size_t kStringDescriptorBufferSize = 258;

// The UTF-16 code units from byte 2, ending after bLength / 2 - 1 units (bLength is byte 0), at
// the first zero unit or at the end of the reply, whichever comes first; as UTF-8, invalid UTF-16
// sequences skipped.
std::string stringDescriptorText(std::span<const uint8_t> reply);

} // namespace Kelo::Bridge2
