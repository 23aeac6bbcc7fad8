#pragma once
// One open device of the libusb transport: control transfers on the default pipe as libusb
// asynchronous transfers, so that a limit or cancelAll() can cancel them, and port resets.

#include "driver/ITransport.h"
#include "driver/libusb/LibusbClaim.h"
#include "driver/libusb/LibusbContext.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

struct libusb_device_handle;
struct libusb_transfer;

namespace Kelo::Driver {

class LibusbDevice : public ITransportDevice {
public:
  // Over the process's claim of the device, which every open of it in this process shares.
  LibusbDevice(std::shared_ptr<LibusbContext> context, std::shared_ptr<LibusbClaim> claim);
  ~LibusbDevice() override;
  LibusbDevice(const LibusbDevice&) = delete;
  LibusbDevice& operator=(const LibusbDevice&) = delete;

  tTransferResult controlTransfer(const Usb::tSetupPacket& setup, uint8_t* data,
                                  std::chrono::milliseconds limit) override;
  // libusb_reset_device() blocks for as long as the kernel's reset takes (the kernel bounds it);
  // the limit bounds only the wait for the pipe.
  eTransferStatus resetPort(std::chrono::milliseconds limit) override;
  void cancelAll() override;

private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct tPending;

  // Takes the default pipe unless the deadline passes or a cancel arrives first.
  eTransferStatus acquirePipe(TimePoint deadline, uint64_t generation);
  void releasePipe();
  static void finished(libusb_transfer* transfer);

  const std::shared_ptr<LibusbContext> m_context;
  const std::shared_ptr<LibusbClaim> m_claim;
  libusb_device_handle* const m_handle;
  std::atomic<uint64_t> m_cancelGeneration{0};
  std::mutex m_mutex; // guards everything below
  std::condition_variable m_changed;
  bool m_pipeBusy = false;
  libusb_transfer* m_inFlight = nullptr;
};

} // namespace Kelo::Driver
