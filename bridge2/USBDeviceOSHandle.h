#pragma once
// Where one found device is: its device interface path, lower case, as USBDevice::open takes it.

#include <string>
#include <string_view>

namespace Kelo::Bridge2 {

class USBDeviceOSHandle {
public:
  USBDeviceOSHandle() = default;
  // Keeps a lower-case copy (ASCII rules: the paths are ASCII).
  explicit USBDeviceOSHandle(std::string_view path);

  const std::string& path() const { return m_path; }
  friend bool operator==(const USBDeviceOSHandle&, const USBDeviceOSHandle&) = default;

private:
  std::string m_path;
};

} // namespace Kelo::Bridge2
