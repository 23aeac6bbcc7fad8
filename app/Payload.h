#pragma once
// The firmware image that the updater carries inside its own executable, as resource "FWPL" /
// "payload" of the module that holds the program's code. It is handed to the download in place:
// the bytes are the executable's mapped pages, never copied or read ahead.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Kelo {

struct tPayload {
  const uint8_t* data;
  uint32_t size;
};

// The payload, or nothing when the resource is missing, empty, or too large for the 32-bit count
// the download takes.
std::optional<tPayload> locatePayload();

} // namespace Kelo
