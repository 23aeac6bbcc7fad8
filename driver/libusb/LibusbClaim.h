#pragma once
// One device opened by this process through libusb, with its DFU interface claimed: the kernel
// then refuses the interface to every other program (another updater, a DFU tool) until the last
// handle of this process closes. Opens inside the process share it, because a second claim of
// the same interface, even from this process, would be refused as well.

#include "driver/libusb/LibusbContext.h"

#include <cstdint>
#include <memory>

struct libusb_device;
struct libusb_device_handle;

namespace Kelo::Driver {

class LibusbClaim {
public:
  // Opens `device` and claims its DFU interface (a device without one is opened unclaimed).
  // Null with a Windows error code: 5 the device node may not be opened, 32 another program has
  // claimed the interface, 1167 the device left the bus, 31 otherwise.
  static std::shared_ptr<LibusbClaim> open(std::shared_ptr<LibusbContext> context, libusb_device* device,
                                           uint32_t& error);
  ~LibusbClaim();
  LibusbClaim(const LibusbClaim&) = delete;
  LibusbClaim& operator=(const LibusbClaim&) = delete;

  libusb_device_handle* handle() const { return m_handle; }
  // The context the handle was made in; its event thread completes the handle's transfers.
  const std::shared_ptr<LibusbContext>& context() const { return m_context; }

private:
  LibusbClaim(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle, int interface);

  const std::shared_ptr<LibusbContext> m_context; // outlives the handle
  libusb_device_handle* const m_handle;
  const int m_interface; // claimed, or -1
};

} // namespace Kelo::Driver
