/*
 * Reads the device descriptor and string descriptors through the driver's descriptor request on a
 * bare handle, always with the longest request limit. String bytes are decoded by
 * stringDescriptorText.
 */
#include "bridge2/linux/DescriptorReads.h"

#include "bridge2/StringDescriptor.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "driver/Usb.h"

#include <chrono>

namespace Kelo::Bridge2 {

namespace {

// Reads issued straight on the handle get the driver's longest standard-request limit.
constexpr auto kDirectLimit = std::chrono::milliseconds(Driver::kLongestRequestMs);

uint32_t readDescriptor(Driver::DeviceHandle& handle, uint8_t type, uint8_t index, uint16_t language, uint8_t* reply,
                        uint32_t size, uint32_t& returned)
{
  // Type, index and language go into the driver's request record; the reply lands in the caller's
  // buffer and returned tells how many bytes came back.
  Driver::tDescriptorRequest request;
  request.type = type;
  request.index = index;
  request.languageId = language;
  return handle.ioControl(Driver::kRequestDescriptor, &request, sizeof request, reply, size, returned, kDirectLimit);
}

} // namespace

bool readDeviceDescriptor(Driver::DeviceHandle* handle, USBDeviceInfo& info, bool withStrings)
{
  if (!handle)
    return false;
  uint8_t descriptor[Driver::Usb::kDeviceDescriptorLength] = {};
  uint32_t returned = 0;
  // A short reply is refused, so the fixed offsets read below always lie inside the descriptor.
  if (readDescriptor(*handle, Driver::Usb::kDeviceDescriptor, 0, 0, descriptor, sizeof descriptor, returned) !=
          Driver::kErrorSuccess ||
      returned < sizeof descriptor)
    return false;
  // The fields are little-endian: bytes 8–9 are idVendor, 10–11 idProduct and 12–13 bcdDevice.
  info.vendorId = static_cast<uint16_t>(descriptor[8] | descriptor[9] << 8);
  info.productId = static_cast<uint16_t>(descriptor[10] | descriptor[11] << 8);
  info.revision = static_cast<uint16_t>(descriptor[12] | descriptor[13] << 8);
  if (withStrings) {
    const auto readString = [handle](uint8_t index, std::string& text) {
      // Index 0 means the device names no such string, so the text is cleared without issuing a
      // read; a failed read also clears it.
      if (index == 0 || !readStringDescriptor(handle, index, text))
        text.clear();
    };
    readString(descriptor[15], info.product);
    readString(descriptor[14], info.manufacturer);
    readString(descriptor[16], info.serialNumber);
  }
  return true;
}

bool readStringDescriptor(Driver::DeviceHandle* handle, uint8_t index, std::string& text)
{
  text.clear();
  if (!handle)
    return false;
  uint8_t reply[kStringDescriptorBufferSize] = {};
  uint32_t returned = 0;
  // Under 4 bytes there is no room for the 2-byte header plus one UTF-16 unit.
  if (readDescriptor(*handle, Driver::Usb::kStringDescriptor, index, Driver::Usb::kLanguageEnglishUS, reply,
                     sizeof reply, returned) != Driver::kErrorSuccess ||
      returned < 4)
    return false;
  // The length is capped at the buffer, so a returned count larger than the reply never reads past
  // it.
  text = stringDescriptorText(std::span<const uint8_t>(reply, std::min<size_t>(returned, sizeof reply)));
  return true;
}

} // namespace Kelo::Bridge2
