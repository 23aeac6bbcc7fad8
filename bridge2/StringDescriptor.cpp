#include "bridge2/StringDescriptor.h"

#include "orbis/Utf.h"

#include <vector>

namespace Kelo::Bridge2 {

std::string stringDescriptorText(std::span<const uint8_t> reply)
{
  if (reply.size() < 2)
    return {};
  const size_t bLength = reply[0];
  // A bLength under 4 names no character; the reply's own length bounds what a device that
  // claims more than it sent can make us read.
  size_t count = bLength >= 4 ? bLength / 2 - 1 : 0;
  count = std::min(count, (reply.size() - 2) / 2);
  std::vector<uint16_t> units;
  units.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint16_t unit = static_cast<uint16_t>(reply[2 + 2 * i] | reply[3 + 2 * i] << 8);
    if (unit == 0)
      break;
    units.push_back(unit);
  }
  return Orbis::utf16ToUtf8(units);
}

} // namespace Kelo::Bridge2
