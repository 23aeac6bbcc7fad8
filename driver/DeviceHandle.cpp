#include "driver/DeviceHandle.h"

#include "driver/DevicePath.h"
#include "driver/Dfu.h"
#include "driver/ErrorCodes.h"
#include "driver/Usb.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kelo::Driver {

namespace {

constexpr uint8_t kClassToInterfaceOut = Usb::kTypeClass | Usb::kRecipientInterface;
constexpr uint8_t kClassToInterfaceIn = Usb::kDirectionIn | Usb::kTypeClass | Usb::kRecipientInterface;
constexpr auto kResetLimit = std::chrono::milliseconds(kDefaultRequestMs);

} // namespace

std::unique_ptr<DeviceHandle> DeviceHandle::open(std::string_view path, uint32_t& error)
{
  error = kErrorFileNotFound;
  const auto parts = parseDevicePath(path);
  if (!parts)
    return nullptr;
  const auto transport = transportForInstance(parts->instance);
  if (!transport)
    return nullptr;
  auto device = transport->open(parts->instance, error);
  if (!device)
    return nullptr;
  error = kErrorSuccess;
  return std::make_unique<DeviceHandle>(std::move(device));
}

DeviceHandle::DeviceHandle(std::unique_ptr<ITransportDevice> device) : m_device(std::move(device)) {}

DeviceHandle::~DeviceHandle() = default;

void DeviceHandle::cancelIo()
{
  m_device->cancelAll();
}

uint32_t DeviceHandle::errorCode(eTransferStatus status)
{
  switch (status) {
  case eTransferStatus::eCompleted: return kErrorSuccess;
  case eTransferStatus::eStalled: return kErrorGenFailure;
  case eTransferStatus::eTimedOut: return kErrorWaitTimeout;
  case eTransferStatus::eCancelled: return kErrorOperationAborted;
  case eTransferStatus::eNoDevice: return kErrorDeviceNotConnected;
  case eTransferStatus::eBusy: return kErrorSharingViolation;
  case eTransferStatus::eFailed: return kErrorGenFailure;
  }
  return kErrorGenFailure;
}

tTransferResult DeviceHandle::transfer(const Usb::tSetupPacket& setup, uint8_t* data, Clock::time_point deadline)
{
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0)
    return {eTransferStatus::eTimedOut, 0};
  return m_device->controlTransfer(setup, data, left);
}

uint32_t DeviceHandle::ioControl(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                 uint32_t outputSize, uint32_t& returned, std::chrono::milliseconds limit)
{
  returned = 0;
  if (!m_device)
    return kErrorInvalidHandle;
  if ((inputSize > 0 && !input) || (outputSize > 0 && !output))
    return kErrorInvalidParameter;
  const auto deadline = Clock::now() + limit;
  switch (code) {
  case kRequestDescriptor: return readDescriptor(input, inputSize, output, outputSize, returned, deadline);
  case kRequestControlTransfer: return controlTransfer(input, inputSize, output, outputSize, returned, deadline);
  case kRequestDriverVersion: {
    if (outputSize < sizeof(tDriverVersion))
      return kErrorInsufficientBuffer;
    tDriverVersion version;
    version.major = kDriverVersionMajor;
    version.minor = kDriverVersionMinor;
    version.build = kDriverVersionBuild;
    std::memcpy(output, &version, sizeof version);
    returned = sizeof version;
    return kErrorSuccess;
  }
  case kRequestReserved: return kErrorGenFailure;
  case kRequestDfuInfo: return dfuInfo(output, outputSize, returned, deadline);
  case kRequestDfuDetach:
  case kRequestDfuDnload:
  case kRequestDfuGetStatus:
  case kRequestDfuGetState:
  case kRequestDfuAbort:
  case kRequestDfuClrStatus:
  case kRequestDfuLeave: return dfuRequest(code, input, inputSize, output, outputSize, returned, deadline);
  default: return kErrorInvalidFunction;
  }
}

// USB 2.0 §9.4.3 GET_DESCRIPTOR: wValue = type << 8 | index, wIndex = language id.
uint32_t DeviceHandle::readDescriptor(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                                      uint32_t& returned, Clock::time_point deadline)
{
  tDescriptorRequest request;
  if (inputSize < sizeof request)
    return kErrorInvalidParameter;
  std::memcpy(&request, input, sizeof request);
  if (outputSize == 0)
    return kErrorInsufficientBuffer;
  Usb::tSetupPacket setup;
  setup.bmRequestType = Usb::kDirectionIn | Usb::kTypeStandard | Usb::kRecipientDevice;
  setup.bRequest = Usb::kGetDescriptor;
  setup.wValue = static_cast<uint16_t>(request.type << 8 | request.index);
  setup.wIndex = request.languageId;
  setup.wLength = static_cast<uint16_t>(std::min<uint32_t>(outputSize, 0xFFFF));
  const auto result = transfer(setup, static_cast<uint8_t*>(output), deadline);
  if (result.status == eTransferStatus::eCompleted)
    returned = result.length;
  return errorCode(result.status);
}

uint32_t DeviceHandle::controlTransfer(const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                                       uint32_t& returned, Clock::time_point deadline)
{
  tControlTransferHeader header;
  if (inputSize < sizeof header)
    return kErrorInvalidParameter;
  std::memcpy(&header, input, sizeof header);
  if (header.direction > 1 || header.type > 3 || header.recipient > 3)
    return kErrorInvalidParameter;
  Usb::tSetupPacket setup;
  setup.bmRequestType = static_cast<uint8_t>(header.direction << 7 | header.type << 5 | header.recipient);
  setup.bRequest = header.bRequest;
  setup.wValue = header.wValue;
  setup.wIndex = header.wIndex;
  setup.wLength = header.wLength;

  tTransferResult result;
  if (header.direction == 1) {
    if (outputSize < header.wLength)
      return kErrorInsufficientBuffer;
    result = transfer(setup, static_cast<uint8_t*>(output), deadline);
  } else {
    if (inputSize != sizeof header + header.wLength)
      return kErrorInvalidParameter;
    // An OUT transfer only reads its data: it goes to the device from the caller's record.
    result = transfer(setup, const_cast<uint8_t*>(static_cast<const uint8_t*>(input) + sizeof header), deadline);
  }
  if (result.status == eTransferStatus::eCompleted && header.direction == 1)
    returned = result.length;
  return errorCode(result.status);
}

uint32_t DeviceHandle::dfuInterface(tInterfaceDescriptor& interface, Clock::time_point deadline)
{
  std::lock_guard lock(m_dfuMutex);
  if (!m_dfu) {
    Usb::tSetupPacket setup{Usb::kDirectionIn | Usb::kTypeStandard | Usb::kRecipientDevice, Usb::kGetDescriptor,
                            Usb::kConfigurationDescriptor << 8, 0, 9};
    uint8_t head[9] = {};
    auto result = transfer(setup, head, deadline);
    if (result.status != eTransferStatus::eCompleted)
      return errorCode(result.status);
    if (result.length != 9)
      return kErrorGenFailure;
    setup.wLength = static_cast<uint16_t>(head[2] | head[3] << 8);
    std::vector<uint8_t> configuration(setup.wLength);
    result = transfer(setup, configuration.data(), deadline);
    if (result.status != eTransferStatus::eCompleted)
      return errorCode(result.status);
    configuration.resize(result.length);
    const auto interfaces = parseConfiguration(configuration);
    if (!interfaces)
      return kErrorGenFailure;
    m_dfu = findDfuInterface(*interfaces);
    // A device without a DFU interface refuses every DFU request, as a stall would.
    if (!m_dfu)
      return kErrorGenFailure;
  }
  interface = *m_dfu;
  return kErrorSuccess;
}

uint32_t DeviceHandle::dfuInfo(void* output, uint32_t outputSize, uint32_t& returned, Clock::time_point deadline)
{
  if (outputSize < 6)
    return kErrorInsufficientBuffer;
  tInterfaceDescriptor interface;
  if (const uint32_t error = dfuInterface(interface, deadline))
    return error;
  tDfuInfo info;
  info.protocol = interface.interfaceProtocol;
  info.attributes = interface.dfu->attributes;
  info.detachTimeout = interface.dfu->detachTimeout;
  info.transferSize = interface.dfu->transferSize;
  info.interfaceNumber = interface.number;
  returned = std::min<uint32_t>(outputSize, sizeof info);
  std::memcpy(output, &info, returned);
  return kErrorSuccess;
}

uint32_t DeviceHandle::dfuRequest(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                  uint32_t outputSize, uint32_t& returned, Clock::time_point deadline)
{
  // Check the records first: a malformed request never reaches the device. A block's data goes
  // to the device straight from the caller's record: nothing is copied or cleared per request.
  uint16_t blockNumber = 0;
  uint16_t blockLength = 0;
  uint8_t* blockData = nullptr;
  if (code == kRequestDfuDnload) {
    if (inputSize < 4)
      return kErrorInvalidParameter;
    const auto* bytes = static_cast<const uint8_t*>(input);
    blockNumber = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    blockLength = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    if (blockLength > kDfuBlockDataSize || 4u + blockLength > inputSize)
      return kErrorInvalidParameter;
    blockData = const_cast<uint8_t*>(bytes + 4); // an OUT transfer only reads it
  }
  if (code == kRequestDfuGetStatus && outputSize < sizeof(Dfu::tStatusRecord))
    return kErrorInsufficientBuffer;
  if (code == kRequestDfuGetState && outputSize < 1)
    return kErrorInsufficientBuffer;

  tInterfaceDescriptor interface;
  if (const uint32_t error = dfuInterface(interface, deadline))
    return error;

  if (code == kRequestDfuLeave) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return errorCode(left.count() > 0 ? m_device->resetPort(left) : eTransferStatus::eTimedOut);
  }

  Usb::tSetupPacket setup;
  setup.wIndex = interface.number;
  uint8_t* data = nullptr;
  uint16_t expected = 0;
  switch (code) {
  case kRequestDfuDetach: // DFU 1.1 §5.1: wValue is the time the device waits for the reset
    setup = {kClassToInterfaceOut, static_cast<uint8_t>(Dfu::eRequest::eDetach), interface.dfu->detachTimeout,
             interface.number, 0};
    break;
  case kRequestDfuDnload: // DFU 1.1 §6.1.1
    setup = {kClassToInterfaceOut, static_cast<uint8_t>(Dfu::eRequest::eDnload), blockNumber, interface.number,
             blockLength};
    data = blockData;
    break;
  case kRequestDfuGetStatus: // DFU 1.1 §6.1.2
    setup = {kClassToInterfaceIn, static_cast<uint8_t>(Dfu::eRequest::eGetStatus), 0, interface.number, 6};
    data = static_cast<uint8_t*>(output);
    expected = 6;
    break;
  case kRequestDfuGetState: // DFU 1.1 §6.1.5
    setup = {kClassToInterfaceIn, static_cast<uint8_t>(Dfu::eRequest::eGetState), 0, interface.number, 1};
    data = static_cast<uint8_t*>(output);
    expected = 1;
    break;
  case kRequestDfuAbort: // DFU 1.1 §6.1.4
    setup = {kClassToInterfaceOut, static_cast<uint8_t>(Dfu::eRequest::eAbort), 0, interface.number, 0};
    break;
  case kRequestDfuClrStatus: // DFU 1.1 §6.1.3
    setup = {kClassToInterfaceOut, static_cast<uint8_t>(Dfu::eRequest::eClrStatus), 0, interface.number, 0};
    break;
  default: return kErrorInvalidFunction;
  }

  const auto result = transfer(setup, data, deadline);
  if (result.status != eTransferStatus::eCompleted)
    return errorCode(result.status);
  // A status or state reply of the wrong length is as useless to the caller as a stall.
  if (expected > 0 && result.length != expected)
    return kErrorGenFailure;
  returned = expected;

  // DFU 1.1 §5.1: a device that does not detach by itself waits for the host's reset.
  if (code == kRequestDfuDetach && !(interface.dfu->attributes & Dfu::kWillDetach)) {
    const auto left =
        std::min(kResetLimit, std::max(std::chrono::milliseconds(1),
                                       std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())));
    const eTransferStatus reset = m_device->resetPort(left);
    if (reset != eTransferStatus::eCompleted)
      return errorCode(reset);
  }
  return kErrorSuccess;
}

} // namespace Kelo::Driver
