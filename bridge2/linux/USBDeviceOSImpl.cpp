/*
 * Holds one driver handle per device and carries requests synchronously through it. open replaces
 * the handle and close drops it. Before each request, the calling thread's context is found or
 * created under the writer-preferring lock and then reset. The driver version is read once and
 * cached. The device info falls back to the ids in the path when the descriptor cannot be read.
 */
#include "bridge2/linux/USBDeviceOSImpl.h"

#include "bridge2/linux/DescriptorReads.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "orbis/Diagnostics.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace Kelo::Bridge2 {

namespace {
constexpr uint32_t kDefaultTimeoutMs = Driver::kDefaultRequestMs;
constexpr const char* kChannel = "USBDevice";
} // namespace

USBDevice::OSImpl::OSImpl(USBDevice& owner) : m_owner(owner) {}

USBDevice::OSImpl::~OSImpl()
{
  // The exclusive lock taken next waits for any thread still looking up its context before the
  // contexts are released.
  close();
  std::unique_lock lock(m_contextsLock);
  m_contexts.clear();
}

bool USBDevice::OSImpl::open(std::string_view path)
{
  uint32_t error = 0;
  // Replacing an open handle releases it rather than leaking it; a failed open leaves none.
  m_handle = Driver::DeviceHandle::open(path, error);
  return m_handle != nullptr;
}

void USBDevice::OSImpl::close()
{
  m_handle.reset();
}

bool USBDevice::OSImpl::readInfo(USBDeviceInfo& info)
{
  // readDeviceDescriptor fails without a handle, so a closed device still gets the ids parsed from
  // its path.
  if (!readDeviceDescriptor(m_handle.get(), info, true))
    parseDevicePath(m_owner.path(), info);
  return true;
}

bool USBDevice::OSImpl::queryVersion(uint32_t& version)
{
  // 0 marks the version as unread; a failed read caches nothing, so the next call asks the driver
  // again.
  if (m_version == 0) {
    if (!m_handle)
      return false;
    uint8_t reply[sizeof(Driver::tDriverVersion)] = {};
    uint32_t returned = 0;
    const uint32_t error = m_handle->ioControl(Driver::kRequestDriverVersion, nullptr, 0, reply, sizeof reply, returned,
                                               std::chrono::milliseconds(Driver::kLongestRequestMs));
    if (error != Driver::kErrorSuccess || returned < sizeof reply)
      return false;
    uint32_t build = 0;
    // The build is taken from reply bytes 4–7 with memcpy, since the reply is a plain byte array.
    std::memcpy(&build, reply + 4, sizeof build);
    m_version = static_cast<uint32_t>(reply[2]) << 24 | static_cast<uint32_t>(reply[3]) << 16 | build << 8;
  }
  version = m_version;
  return true;
}

USBDevice::OSImpl::ThreadIoContext& USBDevice::OSImpl::threadContext()
{
  const auto self = std::this_thread::get_id();
  {
    // The lookup is tried first under the shared lock, which covers every call after a thread's
    // first request.
    std::shared_lock lock(m_contextsLock);
    const auto found = m_contexts.find(self);
    if (found != m_contexts.end())
      return *found->second;
  }
  std::unique_lock lock(m_contextsLock);
  // operator[] inserts an empty entry, which the null check then fills. The returned reference
  // stays valid when other threads insert, because neither the map node nor the heap-held context
  // moves.
  auto& context = m_contexts[self];
  if (!context)
    context = std::make_unique<ThreadIoContext>();
  return *context;
}

size_t USBDevice::OSImpl::threadContextCount()
{
  std::shared_lock lock(m_contextsLock);
  return m_contexts.size();
}

uint32_t USBDevice::OSImpl::deviceIoControl(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                            uint32_t outputSize, uint32_t* returned, uint32_t timeoutMs)
{
  // A limit of 0 asks for the default.
  if (timeoutMs == 0)
    timeoutMs = kDefaultTimeoutMs;
  // Only this thread touches its context, so it needs no lock once found.
  ThreadIoContext& context = threadContext();
  // The context is reset before the closed check, so a failed call leaves no stale result from an
  // earlier request.
  context = ThreadIoContext{};
  if (!m_handle)
    return Driver::kErrorInvalidHandle;

  context.result = m_handle->ioControl(code, input, inputSize, output, outputSize, context.returned,
                                       std::chrono::milliseconds(timeoutMs));
  // The reply length is passed on even when the request failed, as whatever the driver set.
  if (returned)
    *returned = context.returned;

  switch (context.result) {
  case Driver::kErrorSuccess: return Driver::kErrorSuccess;
  case Driver::kErrorGenFailure:
    // A general failure counts as success only for the reserved request; for any other request it
    // is returned as is.
    return code == Driver::kRequestReserved ? Driver::kErrorSuccess : Driver::kErrorGenFailure;
  case Driver::kErrorWaitTimeout:
    // The driver cancelled the transfer before answering 258; the request is not retried.
    if (Orbis::reportEnabled(1, kChannel))
      Orbis::reportMessage(1, "%s: deviceIoControl timed out after %d ms)\n", kChannel, static_cast<int>(timeoutMs));
    return Driver::kErrorWaitTimeout;
  // Any other driver error is passed through unchanged.
  default: return context.result;
  }
}

} // namespace Kelo::Bridge2
