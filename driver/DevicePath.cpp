/*
 * Builds device interface paths from a device's ids, instance and interface class, and splits such
 * a path back into its instance and class GUID. Parsing lower-cases the whole path first, so the
 * prefix and separators match in any case and the returned instance is lower case. The ids between
 * the first and second '#' are only skipped, never read back.
 */
#include "driver/DevicePath.h"

#include "orbis/AsciiText.h"

#include <cstdio>

namespace Kelo::Driver {

std::string makeDevicePath(uint16_t vendorId, uint16_t productId, uint16_t release, std::string_view instance,
                           eInterfaceClass interfaceClass)
{
  char ids[40];
  // Each id becomes four lower-case hex digits: vendor 0xABCD gives "vid_abcd", and the 26
  // characters plus terminator fit the buffer.
  std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x&rev_%04x", vendorId, productId, release);
  return std::string("\\\\?\\usb#") + ids + "#" + Orbis::asciiLower(instance) + "#" +
         guidText(classGuid(interfaceClass));
}

std::optional<tDevicePathParts> parseDevicePath(std::string_view path)
{
  const std::string lower = Orbis::asciiLower(path);
  const std::string_view prefix = "\\\\?\\usb#";
  if (lower.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  const size_t idsEnd = lower.find('#', prefix.size());
  if (idsEnd == std::string::npos)
    return std::nullopt;
  const size_t instanceEnd = lower.find('#', idsEnd + 1);
  // An empty instance, two '#' side by side, is rejected.
  if (instanceEnd == std::string::npos || instanceEnd == idsEnd + 1)
    return std::nullopt;
  auto guid = parseGuid(std::string_view(lower).substr(instanceEnd + 1));
  if (!guid)
    return std::nullopt;
  return tDevicePathParts{lower.substr(idsEnd + 1, instanceEnd - idsEnd - 1), *guid};
}

} // namespace Kelo::Driver
