#pragma once
// An open device interface: carries the driver's request codes (RequestCodes.h) to the device as
// standard USB control transfers and answers each with a Windows error code and a reply length.
//
//   descriptor read      GET_DESCRIPTOR (USB 2.0 §9.4.3)
//   control transfer     the transfer the 16-byte header describes
//   driver version       answered by the driver itself
//   DFU information      from the DFU interface and functional descriptors (read once per handle)
//   DFU_DETACH           DFU 1.1 §5.1, wValue = wDetachTimeOut; followed by a USB reset when the
//                        device does not detach by itself (bitWillDetach clear)
//   DFU_DNLOAD           DFU 1.1 §6.1.1, wValue = wBlockNum, the block's data as data stage
//   DFU_GETSTATUS        DFU 1.1 §6.1.2, 6 bytes
//   DFU_GETSTATE         DFU 1.1 §6.1.5, 1 byte
//   DFU_ABORT            DFU 1.1 §6.1.4
//   DFU_CLRSTATUS        DFU 1.1 §6.1.3
//   leave DFU mode       USB reset (DFU 1.1 §6.2: a reset in DFU mode runs the firmware)
// DFU class requests go to the DFU interface's number in wIndex.
//
// Results: 0 success; 31 the device stalled (refused) the request or answered it wrongly;
// 258 not answered within the limit (the transfer is cancelled first); 995 cancelled by
// cancelIo(); 32 another program holds the device; 1167 the device left the bus; 87 a malformed input record; 122 an
// output buffer too small; 1 an unknown request code; 6 a closed handle.

#include "driver/Descriptors.h"
#include "driver/ITransport.h"
#include "driver/RequestCodes.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace Kelo::Driver {

class DeviceHandle {
public:
  // Opens a device interface path (any case). Null with a Windows error code: 2 no such
  // interface, 5 the device belongs to another user, 32 another program has it open.
  static std::unique_ptr<DeviceHandle> open(std::string_view path, uint32_t& error);

  // Over an already opened transport device (tests, tools).
  explicit DeviceHandle(std::unique_ptr<ITransportDevice> device);
  ~DeviceHandle();
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;

  // Carries one request and waits for it at most `limit` (the whole request: a DFU request that
  // first has to read the configuration counts that too). `returned` is the reply length (0 on
  // failure). Thread-safe: requests of several threads take turns on the device.
  uint32_t ioControl(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(kDefaultRequestMs));

  // From any thread: ends every request in progress or waiting on this handle with 995.
  void cancelIo();

  // Turns a transfer outcome into the driver's error code; the one place that does.
  static uint32_t errorCode(eTransferStatus status);

private:
  using Clock = std::chrono::steady_clock;

  uint32_t readDescriptor(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned,
                          Clock::time_point deadline);
  uint32_t controlTransfer(const void* input, uint32_t inputSize, void* output, uint32_t outputSize, uint32_t& returned,
                           Clock::time_point deadline);
  uint32_t dfuInfo(void* output, uint32_t outputSize, uint32_t& returned, Clock::time_point deadline);
  uint32_t dfuRequest(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                      uint32_t& returned, Clock::time_point deadline);
  // The DFU interface, read from the configuration on first use.
  uint32_t dfuInterface(tInterfaceDescriptor& interface, Clock::time_point deadline);
  tTransferResult transfer(const Usb::tSetupPacket& setup, uint8_t* data, Clock::time_point deadline);
  // A USB reset of the device's port, within `limit` (none left: 258).
  uint32_t resetPort(std::chrono::milliseconds limit);

  std::unique_ptr<ITransportDevice> m_device;
  std::mutex m_dfuMutex;
  std::optional<tInterfaceDescriptor> m_dfu; // guarded by m_dfuMutex
};

} // namespace Kelo::Driver
