// libFuzzer target: string descriptor replies and device interface paths come from devices and
// the driver; none of them may make the readers run past their input.

#include "bridge2/StringDescriptor.h"
#include "bridge2/USBDeviceInfo.h"
#include "bridge2/USBDeviceOSHandle.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace Kelo::Bridge2;
  (void)stringDescriptorText(std::span<const uint8_t>(data, size));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  USBDeviceInfo info;
  parseDevicePath(USBDeviceOSHandle(text).path(), info);
  return 0;
}
