#pragma once
// The firmware image that the updater carries inside its own executable, as resource "FWPL" /
// "payload" of the module that holds the program's code. It is handed to the download in place:
// the bytes are the executable's mapped pages, never copied or read ahead. A program installed
// without its own copy (the package's vtr-flash) maps the image from the window program's file
// in its own folder, so the package holds the image once.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Kelo {

// The program whose file carries the image for the programs installed beside it.
inline constexpr const char* kPayloadCarrier = "vtr-updater";

struct tPayload {
  const uint8_t* data;
  uint32_t size;
};

// The payload, or nothing when the resource is missing (here and in the carrier), empty, or too
// large for the 32-bit count the download takes.
std::optional<tPayload> locatePayload();

} // namespace Kelo
