// libFuzzer target: the descriptor parsers and the path parser take whatever a device or a caller
// hands them.

#include "driver/Descriptors.h"
#include "driver/DevicePath.h"
#include "driver/InterfaceClass.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace Kelo::Driver;
  const std::span<const uint8_t> bytes(data, size);
  (void)parseDeviceDescriptor(bytes);
  if (const auto interfaces = parseConfiguration(bytes))
    (void)findDfuInterface(*interfaces);
  (void)parseStringDescriptor(bytes);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parseDevicePath(text);
  (void)classFromKey(text);
  return 0;
}
