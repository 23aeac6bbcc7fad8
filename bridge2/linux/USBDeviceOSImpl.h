#pragma once
// The platform half of USBDevice: a handle of the driver stand-in and the per-thread request
// contexts.
//
// The driver handle carries each request synchronously, waits for the device with poll() up to
// the limit it is given, and cancels a transfer that was not answered in time before it returns
// 258. What an overlapped request's record holds on other systems (its outcome and reply length)
// is kept here per calling thread, found under a readers-writer lock that prefers writers.

#include "bridge2/USBDevice.h"
#include "bridge2/linux/WriterPreferringLock.h"
#include "driver/DeviceHandle.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <thread>

namespace Kelo::Bridge2 {

class USBDevice::OSImpl {
public:
  // The request record of one thread on one device.
  struct ThreadIoContext {
    uint32_t result = 0;
    uint32_t returned = 0;
  };

  explicit OSImpl(USBDevice& owner);
  // Closes, then releases the per-thread contexts.
  ~OSImpl();
  OSImpl(const OSImpl&) = delete;
  OSImpl& operator=(const OSImpl&) = delete;

  bool open(std::string_view path);
  void close();
  // The device descriptor with its strings; failing that, the ids of the path. Always true.
  bool readInfo(USBDeviceInfo& info);
  bool queryVersion(uint32_t& version);

  // Carries one request with the limit (0: the 500 ms default). 0 success; 31 is success for the
  // reserved request 0x80892040; 258 when it was not answered in time; 6 when closed.
  uint32_t deviceIoControl(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                           uint32_t* returned, uint32_t timeoutMs);

  Driver::DeviceHandle* handle() const { return m_handle.get(); }
  // How many threads have issued requests on this object.
  size_t threadContextCount();

private:
  ThreadIoContext& threadContext();

  USBDevice& m_owner;
  std::unique_ptr<Driver::DeviceHandle> m_handle;
  uint32_t m_version = 0; // 0 until read
  DETAIL::WriterPreferringLock m_contextsLock;
  std::map<std::thread::id, std::unique_ptr<ThreadIoContext>> m_contexts; // guarded by m_contextsLock
};

} // namespace Kelo::Bridge2
