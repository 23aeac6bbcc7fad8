#include "bridge2/USBDeviceOSHandle.h"

namespace Kelo::Bridge2 {

std::string lowerCasePath(std::string_view path)
{
  std::string lower(path);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

USBDeviceOSHandle::USBDeviceOSHandle(std::string_view path) : m_path(lowerCasePath(path)) {}

} // namespace Kelo::Bridge2
