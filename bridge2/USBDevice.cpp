/*
 * The portable half of USBDevice: keeps the open flag, path and identity and forwards every driver
 * call to the OSImpl made with it. controlTransfer packs a USBControlRequest into the driver's
 * header; IN data lands in request.data, OUT data travels appended to the header.
 */
#include "bridge2/USBDevice.h"

#include "bridge2/linux/USBDeviceOSImpl.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"

#include <cstring>
#include <new>

namespace Kelo::Bridge2 {

// The platform half gets a reference to this object and lives exactly as long as it.
USBDevice::USBDevice() : m_impl(std::make_unique<OSImpl>(*this)) {}

USBDevice::~USBDevice() = default;

bool USBDevice::open(std::string_view path)
{
  m_open = m_impl->open(path);
  if (!m_open)
    return false;
  m_path = std::string(path);
  // A failed identity read closes the device and fails the open; onOpened runs only after both
  // steps succeed, so a subclass's hook sees an open device with its identity.
  if (!m_impl->readInfo(m_info)) {
    m_impl->close();
    m_open = false;
    return false;
  }
  onOpened();
  return true;
}

void USBDevice::close()
{
  m_path.clear();
  m_open = false;
  m_impl->close();
}

bool USBDevice::queryVersion(uint32_t& version)
{
  return m_impl->queryVersion(version);
}

uint32_t USBDevice::deviceIoControl(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                    uint32_t outputSize, uint32_t* returned, uint32_t timeoutMs)
{
  return m_impl->deviceIoControl(code, input, inputSize, output, outputSize, returned, timeoutMs);
}

uint32_t USBDevice::controlTransfer(USBControlRequest& request)
{
  // Zeroed first, so a transfer the driver does not fill reports 0 bytes.
  request.transferred = 0;
  Driver::tControlTransferHeader header;
  // Example: bmRequestType 0xA1 gives direction 1, type 1 and recipient 1.
  header.direction = request.bmRequestType >> 7 & 1;
  header.type = request.bmRequestType >> 5 & 3;
  header.recipient = request.bmRequestType & 3;
  header.bRequest = request.bRequest;
  header.wValue = request.wValue;
  header.wIndex = request.wIndex;
  header.wLength = request.wLength;

  // Null data or a zero wLength sends the header alone, whatever the direction.
  const bool withData = request.data != nullptr && request.wLength > 0;
  // IN: the header is the input and request.data, wLength bytes, the output; the count received
  // goes to transferred.
  if (withData && header.direction == 1)
    return deviceIoControl(Driver::kRequestControlTransfer, &header, sizeof header, request.data, request.wLength,
                           &request.transferred);
  if (withData) {
    // OUT: header and data go as one input buffer, e.g. the header plus 64 bytes.
    const size_t size = sizeof header + request.wLength;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    // Allocation failure returns 14 without calling the driver.
    if (!buffer)
      return Driver::kErrorOutOfMemory;
    std::memcpy(buffer.get(), &header, sizeof header);
    std::memcpy(buffer.get() + sizeof header, request.data, request.wLength);
    return deviceIoControl(Driver::kRequestControlTransfer, buffer.get(), static_cast<uint32_t>(size), nullptr, 0);
  }
  return deviceIoControl(Driver::kRequestControlTransfer, &header, sizeof header, nullptr, 0);
}

} // namespace Kelo::Bridge2
