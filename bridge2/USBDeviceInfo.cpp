#include "bridge2/USBDeviceInfo.h"

#include <string_view>

namespace Kelo::Bridge2 {

namespace {

// Up to four hexadecimal digits after the marker; 0 when the marker is absent or too close to the
// end. Any character above '9' counts from 'a' = 10, as the paths are lower case.
uint16_t readHexAfter(std::string_view path, std::string_view marker)
{
  const size_t found = path.find(marker);
  if (found == std::string_view::npos)
    return 0;
  const size_t start = found + marker.size();
  if (path.size() - start < 4)
    return 0;
  uint16_t value = 0;
  for (size_t i = start; i < start + 4; ++i) {
    const char c = path[i];
    const int digit = c > '9' ? c - 'a' + 10 : c - '0';
    value = static_cast<uint16_t>(value << 4 | (digit & 0xF));
  }
  return value;
}

} // namespace

bool parseDevicePath(std::string_view path, USBDeviceInfo& info)
{
  info.vendorId = readHexAfter(path, "#vid_");
  info.productId = readHexAfter(path, "&pid_");
  info.revision = readHexAfter(path, "&rev_");
  return true;
}

} // namespace Kelo::Bridge2
