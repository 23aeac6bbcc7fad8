/*
 * Carries each driver request code from ioControl to one handler, which checks the caller's
 * records, builds a USB SETUP packet and sends it through transfer(). transfer() hands the
 * transport only the time left before one deadline per request. Every transfer outcome becomes a
 * Windows error code in errorCode() alone. DFU requests first need the DFU interface, which
 * dfuInterface() reads once from the configuration descriptor and keeps in m_dfu under m_dfuMutex.
 * dfuRequest then checks the records, maps the code to a class request with dfuTransfer() and, for
 * leave or for DETACH on a device that does not detach by itself, resets the port.
 */
#include "driver/DeviceHandle.h"

#include "driver/DevicePath.h"
#include "driver/Dfu.h"
#include "driver/ErrorCodes.h"
#include "driver/Usb.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace Kelo::Driver {

namespace {

// Class requests addressed to an interface: the OUT form leaves the direction bit clear, the IN
// form sets it.
constexpr uint8_t kClassToInterfaceOut = Usb::kTypeClass | Usb::kRecipientInterface;
constexpr uint8_t kClassToInterfaceIn = Usb::kDirectionIn | Usb::kTypeClass | Usb::kRecipientInterface;
// Upper bound on the USB reset after DETACH, so a long remaining request limit does not stretch
// the reset wait.
constexpr auto kResetLimit = std::chrono::milliseconds(kDefaultRequestMs);

std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point deadline)
{
  // Rounds up, so a deadline 2.4 ms away gives 3 ms; the result is zero or negative only once the
  // deadline is reached.
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

// A DNLOAD record (tDfuBlock) as the caller passed it: it may end right after the valid data.
struct tDownloadBlock {
  // Read little-endian from the record; number and length stay 0 for every request other than
  // DNLOAD.
  uint16_t number = 0;
  uint16_t length = 0;
  uint8_t* data = nullptr; // in the caller's record: an OUT transfer only reads it
};

// A DFU class request as it goes to the device: the SETUP packet, the data stage and, for the
// requests with a reply record, the reply's length.
struct tDfuTransfer {
  Usb::tSetupPacket setup;
  uint8_t* data = nullptr;
  // 0 for requests without a reply; otherwise the exact length the reply must have, which is also
  // the length reported to the caller.
  uint16_t replyLength = 0;
};

// The caller's input and output records against what the request needs: kErrorSuccess, 87 or 122.
// For DNLOAD, `block` points into the input; nothing is copied or cleared per block.
uint32_t checkDfuRecords(uint32_t code, const void* input, uint32_t inputSize, uint32_t outputSize,
                         tDownloadBlock& block)
{
  switch (code) {
  case kRequestDfuDnload: {
    // The header is every field before the data array, so a caller may pass just the header plus
    // `length` bytes instead of a whole tDfuBlock.
    constexpr uint32_t kHeaderSize = offsetof(tDfuBlock, data);
    if (inputSize < kHeaderSize)
      return kErrorInvalidParameter;
    const auto* bytes = static_cast<const uint8_t*>(input);
    // Bytes 0–1 and 2–3 are the little-endian block number and length: bytes 05 00 40 00 give
    // block 5 with 64 bytes.
    block.number = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    block.length = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    // The length must fit both the block maximum and what the caller passed: a length of 64 needs
    // an inputSize of at least the header plus 64.
    if (block.length > kDfuBlockDataSize || kHeaderSize + block.length > inputSize)
      return kErrorInvalidParameter;
    // The data stays in the caller's buffer; the cast only matches the transfer's pointer type,
    // and an OUT stage only reads it.
    block.data = const_cast<uint8_t*>(bytes + kHeaderSize);
    return kErrorSuccess;
  }
  // GETSTATUS writes its record straight into the caller's output, so the buffer must hold the
  // whole record.
  case kRequestDfuGetStatus: return outputSize < sizeof(Dfu::tStatusRecord) ? kErrorInsufficientBuffer : kErrorSuccess;
  case kRequestDfuGetState: return outputSize < 1 ? kErrorInsufficientBuffer : kErrorSuccess;
  // The other DFU codes carry no record to check.
  default: return kErrorSuccess;
  }
}

// DFU 1.1 §3: a class request to the DFU interface.
Usb::tSetupPacket dfuSetup(const tInterfaceDescriptor& interface, uint8_t requestType, Dfu::eRequest request,
                           uint16_t value, uint16_t length)
{
  // wIndex names the DFU interface, as class requests to an interface require.
  return {.bmRequestType = requestType,
          .bRequest = static_cast<uint8_t>(request),
          .wValue = value,
          .wIndex = interface.number,
          .wLength = length};
}

// The class request a driver request code stands for; nothing for a code that is not one.
std::optional<tDfuTransfer> dfuTransfer(uint32_t code, const tInterfaceDescriptor& interface,
                                        const tDownloadBlock& block, void* output)
{
  constexpr uint16_t kStatusLength = sizeof(Dfu::tStatusRecord);
  // GETSTATUS and GETSTATE receive into the caller's output, whose size checkDfuRecords has
  // already checked.
  auto* reply = static_cast<uint8_t*>(output);
  switch (code) {
  case kRequestDfuDetach: // DFU 1.1 §5.1: wValue is the time the device waits for the reset
    return tDfuTransfer{
        .setup = dfuSetup(interface, kClassToInterfaceOut, Dfu::eRequest::eDetach, interface.dfu->detachTimeout, 0)};
  case kRequestDfuDnload: // DFU 1.1 §6.1.1
    return tDfuTransfer{
        .setup = dfuSetup(interface, kClassToInterfaceOut, Dfu::eRequest::eDnload, block.number, block.length),
        .data = block.data};
  case kRequestDfuGetStatus: // DFU 1.1 §6.1.2
    return tDfuTransfer{.setup = dfuSetup(interface, kClassToInterfaceIn, Dfu::eRequest::eGetStatus, 0, kStatusLength),
                        .data = reply,
                        .replyLength = kStatusLength};
  case kRequestDfuGetState: // DFU 1.1 §6.1.5
    return tDfuTransfer{.setup = dfuSetup(interface, kClassToInterfaceIn, Dfu::eRequest::eGetState, 0, 1),
                        .data = reply,
                        .replyLength = 1};
  case kRequestDfuAbort: // DFU 1.1 §6.1.4
    return tDfuTransfer{.setup = dfuSetup(interface, kClassToInterfaceOut, Dfu::eRequest::eAbort, 0, 0)};
  case kRequestDfuClrStatus: // DFU 1.1 §6.1.3
    return tDfuTransfer{.setup = dfuSetup(interface, kClassToInterfaceOut, Dfu::eRequest::eClrStatus, 0, 0)};
  // Codes without a class request give nothing, which dfuRequest answers with
  // kErrorInvalidFunction.
  default: return std::nullopt;
  }
}

} // namespace

std::unique_ptr<DeviceHandle> DeviceHandle::open(std::string_view path, uint32_t& error)
{
  // Set before any step, so a path that does not parse or names no transport reports 2; otherwise
  // transport->open sets its own code.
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
  // Ends the transfers of every thread using this handle, and each of their ioControl calls then
  // returns 995 through errorCode.
  m_device->cancelAll();
}

uint32_t DeviceHandle::errorCode(eTransferStatus status)
{
  // A stall and any other failure both map to 31; the return after the switch covers values
  // outside the enumeration.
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
  const auto left = timeLeft(deadline);
  // An expired deadline never reaches the transport and reports a timeout.
  if (left.count() <= 0)
    return {eTransferStatus::eTimedOut, 0};
  return m_device->controlTransfer(setup, data, left);
}

uint32_t DeviceHandle::ioControl(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                 uint32_t outputSize, uint32_t& returned, std::chrono::milliseconds limit)
{
  // Cleared first, so every failure path reports a zero reply length.
  returned = 0;
  // A handle built over a null device answers 6 before anything else.
  if (!m_device)
    return kErrorInvalidHandle;
  // A nonzero size with a null buffer is refused before any handler reads or writes through it.
  if ((inputSize > 0 && !input) || (outputSize > 0 && !output))
    return kErrorInvalidParameter;
  // One deadline for the whole request, so a DFU request that first reads the configuration spends
  // part of the same limit.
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
  // The reserved code is refused with 31 rather than treated as unknown.
  case kRequestReserved: return kErrorGenFailure;
  case kRequestDfuInfo: return dfuInfo(output, outputSize, returned, deadline);
  case kRequestDfuDetach:
  case kRequestDfuDnload:
  case kRequestDfuGetStatus:
  case kRequestDfuGetState:
  case kRequestDfuAbort:
  case kRequestDfuClrStatus:
  // Leave goes through the DFU path too, so it also needs a DFU interface before the reset.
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
  // Copied out, so the input buffer need not be aligned for the record.
  std::memcpy(&request, input, sizeof request);
  // An empty output would ask for a zero-byte descriptor, so it is refused with 122.
  if (outputSize == 0)
    return kErrorInsufficientBuffer;
  Usb::tSetupPacket setup;
  setup.bmRequestType = Usb::kDirectionIn | Usb::kTypeStandard | Usb::kRecipientDevice;
  setup.bRequest = Usb::kGetDescriptor;
  // Type in the high byte, index in the low byte: type 2 with index 0 gives 0x0200.
  setup.wValue = static_cast<uint16_t>(request.type << 8 | request.index);
  setup.wIndex = request.languageId;
  // wLength is 16 bits wide, so an output of 100000 bytes asks for 65535.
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
  // Each value must fit its field of bmRequestType: direction is one bit, type two bits, and
  // recipient is limited here to 3.
  if (header.direction > 1 || header.type > 3 || header.recipient > 3)
    return kErrorInvalidParameter;
  Usb::tSetupPacket setup;
  // Direction in bit 7, type in bits 5–6 and recipient in the low bits: direction 1, type 1,
  // recipient 1 give 0xA1.
  setup.bmRequestType = static_cast<uint8_t>(header.direction << 7 | header.type << 5 | header.recipient);
  setup.bRequest = header.bRequest;
  setup.wValue = header.wValue;
  setup.wIndex = header.wIndex;
  setup.wLength = header.wLength;

  tTransferResult result;
  if (header.direction == 1) {
    // An IN transfer receives up to wLength bytes straight into output.
    if (outputSize < header.wLength)
      return kErrorInsufficientBuffer;
    result = transfer(setup, static_cast<uint8_t*>(output), deadline);
  } else {
    // The OUT data follows the header in the same record, so with wLength 8 the input must be
    // exactly the header size plus 8.
    if (inputSize != sizeof header + header.wLength)
      return kErrorInvalidParameter;
    // An OUT transfer only reads its data: it goes to the device from the caller's record.
    result = transfer(setup, const_cast<uint8_t*>(static_cast<const uint8_t*>(input) + sizeof header), deadline);
  }
  // Only IN transfers report a length; a completed OUT transfer returns 0 bytes.
  if (result.status == eTransferStatus::eCompleted && header.direction == 1)
    returned = result.length;
  return errorCode(result.status);
}

uint32_t DeviceHandle::dfuInterface(tInterfaceDescriptor& interface, Clock::time_point deadline)
{
  // The lock spans the whole read, so threads asking at once wait and the configuration is read
  // once. A failure leaves m_dfu empty, and the next call reads again.
  std::lock_guard lock(m_dfuMutex);
  if (!m_dfu) {
    // First only the 9-byte configuration header, whose bytes 2–3 hold wTotalLength.
    Usb::tSetupPacket setup{Usb::kDirectionIn | Usb::kTypeStandard | Usb::kRecipientDevice, Usb::kGetDescriptor,
                            Usb::kConfigurationDescriptor << 8, 0, 9};
    uint8_t head[9] = {};
    auto result = transfer(setup, head, deadline);
    if (result.status != eTransferStatus::eCompleted)
      return errorCode(result.status);
    // A shorter header would leave wTotalLength unread.
    if (result.length != 9)
      return kErrorGenFailure;
    // Little-endian, so bytes 20 00 give 32, and the second request asks for the whole
    // configuration.
    setup.wLength = static_cast<uint16_t>(head[2] | head[3] << 8);
    std::vector<uint8_t> configuration(setup.wLength);
    result = transfer(setup, configuration.data(), deadline);
    if (result.status != eTransferStatus::eCompleted)
      return errorCode(result.status);
    // Cut to what the device sent, so the parser sees only bytes it received.
    configuration.resize(result.length);
    const auto interfaces = parseConfiguration(configuration);
    if (!interfaces)
      return kErrorGenFailure;
    m_dfu = findDfuInterface(*interfaces);
    // A device without a DFU interface refuses every DFU request, as a stall would.
    if (!m_dfu)
      return kErrorGenFailure;
  }
  // The caller gets a copy and uses it outside the lock.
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
  // A buffer at least 6 bytes long but shorter than the record receives only the record's leading
  // bytes.
  returned = std::min<uint32_t>(outputSize, sizeof info);
  std::memcpy(output, &info, returned);
  return kErrorSuccess;
}

uint32_t DeviceHandle::dfuRequest(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                  uint32_t outputSize, uint32_t& returned, Clock::time_point deadline)
{
  // Check the records first: a malformed request never reaches the device.
  tDownloadBlock block;
  if (const uint32_t error = checkDfuRecords(code, input, inputSize, outputSize, block))
    return error;

  tInterfaceDescriptor interface;
  // Every code needs the DFU interface, leave included, so a device without one refuses leave as
  // well.
  if (const uint32_t error = dfuInterface(interface, deadline))
    return error;
  if (code == kRequestDfuLeave)
    return resetPort(timeLeft(deadline));

  const std::optional<tDfuTransfer> request = dfuTransfer(code, interface, block, output);
  if (!request)
    return kErrorInvalidFunction;
  // data is null for requests without a data stage.
  const auto result = transfer(request->setup, request->data, deadline);
  if (result.status != eTransferStatus::eCompleted)
    return errorCode(result.status);
  // A status or state reply of the wrong length is as useless to the caller as a stall.
  if (request->replyLength > 0 && result.length != request->replyLength)
    return kErrorGenFailure;
  // 0 for OUT requests, and the checked reply length for GETSTATUS and GETSTATE.
  returned = request->replyLength;

  // DFU 1.1 §5.1: a device that does not detach by itself waits for the host's reset.
  if (code == kRequestDfuDetach && !(interface.dfu->attributes & Dfu::kWillDetach))
    return resetPort(std::min(kResetLimit, std::max(std::chrono::milliseconds(1), timeLeft(deadline))));
  return kErrorSuccess;
}

uint32_t DeviceHandle::resetPort(std::chrono::milliseconds limit)
{
  // With no time left this gives 258 without reaching the device.
  return errorCode(limit.count() > 0 ? m_device->resetPort(limit) : eTransferStatus::eTimedOut);
}

} // namespace Kelo::Driver
