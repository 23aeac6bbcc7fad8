#pragma once
// One opened USB device behind the maker's driver. Keeps the portable state (path, open flag,
// identity read at open time) and hands every driver call to its platform half, OSImpl.
//
// Any thread may issue requests on an open device at the same time; open, close and the identity
// are for one thread at a time.

#include "bridge2/USBControlRequest.h"
#include "bridge2/USBDeviceInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Kelo::Bridge2 {

class USBDevice {
public:
  class OSImpl;

  USBDevice();
  virtual ~USBDevice();
  USBDevice(const USBDevice&) = delete;
  USBDevice& operator=(const USBDevice&) = delete;

  virtual void close();
  // Carries one control transfer. A Windows error code: 0 success, 14 out of memory, 31 refused,
  // 258 not answered within 500 ms (cancelled), or what the driver answered.
  virtual uint32_t controlTransfer(USBControlRequest& request);

  // Opens a device interface path (as a USBDeviceOSHandle holds it) and reads the device's
  // identity; an open device is replaced. A device whose descriptor cannot be read still opens,
  // with the ids of its path and no strings.
  bool open(std::string_view path);
  bool isOpen() const { return m_open; }
  const std::string& path() const { return m_path; }
  const USBDeviceInfo& info() const { return m_info; }

  // The driver's version record packed as major << 24 | minor << 16 | build << 8; read once.
  bool queryVersion(uint32_t& version);

protected:
  // Runs after a successful open.
  virtual void onOpened() {}

  // Carries one driver request; timeoutMs 0 means the 500 ms default. A Windows error code.
  uint32_t deviceIoControl(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                           uint32_t* returned = nullptr, uint32_t timeoutMs = 0);

  OSImpl& impl() { return *m_impl; }

private:
  std::unique_ptr<OSImpl> m_impl;
  bool m_open = false;
  std::string m_path;
  USBDeviceInfo m_info;
};

} // namespace Kelo::Bridge2
