#include "bridge2/DeviceIdentity.h"

#include "bridge2/USBDeviceFilter.h"
#include "bridge2/linux/DescriptorReads.h"
#include "driver/DeviceHandle.h"

namespace Kelo::Bridge2 {

// A HID device of this driver is a USB device: its attributes are those of its device descriptor
// and its strings those the descriptor names, each read (or cleared) on its own.
bool readHidInfo(Driver::DeviceHandle* handle, USBDeviceInfo& info, bool withStrings)
{
  return readDeviceDescriptor(handle, info, withStrings);
}

bool readDeviceInfo(std::string_view path, uint32_t kind, USBDeviceInfo& info, bool withStrings, uint32_t* openError)
{
  uint32_t unused = 0;
  uint32_t& error = openError ? *openError : unused;
  error = 0;
  switch (kind) {
  case eFilterKindUsb:
  case eFilterKindGuidKey: {
    const auto handle = Driver::DeviceHandle::open(path, error);
    if (handle && readDeviceDescriptor(handle.get(), info, withStrings))
      return true;
    parseDevicePath(path, info);
    return !withStrings;
  }
  case eFilterKindDriver:
  case eFilterKindDfu: {
    const auto handle = Driver::DeviceHandle::open(path, error);
    return handle && readDeviceDescriptor(handle.get(), info, withStrings);
  }
  case eFilterKindHid: {
    const auto handle = Driver::DeviceHandle::open(path, error);
    return handle && readHidInfo(handle.get(), info, withStrings);
  }
  default: return false;
  }
}

} // namespace Kelo::Bridge2
