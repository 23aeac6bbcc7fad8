/*
 * Serves one open libusb handle over a sim connection. Synchronous calls (claim, alternate
 * setting, control transfer, reset) go straight to the connection. Submitted control transfers are
 * queued under m_mutex; a worker thread, started by the first submit, carries them one at a time
 * and passes each finished one to the device's context, whose event handling runs the callbacks.
 * Cancelling drops a queued transfer or cancels the one in flight. The destructor stops the worker
 * and completes whatever is still queued as cancelled.
 */
#include "tools/libusb-sim-front/FrontObjects.h"

#include "driver/Usb.h"

#include <algorithm>
#include <cstring>

namespace Kelo::SimFront {

namespace {

using Driver::eTransferStatus;

// libusb lets a transfer wait for ever when its time-out is 0; here such a wait ends after this.
constexpr auto kUnlimitedTransfer = std::chrono::minutes(10);
// The time limit for requests this front issues on its own, rather than for the caller.
constexpr auto kStandardRequestLimit = std::chrono::milliseconds(5000);
constexpr uint8_t kSetInterface = 11; // USB 2.0 §9.4.10

// A time-out of 0 becomes ten minutes; any other value is taken as milliseconds.
std::chrono::milliseconds limitOf(unsigned int timeout)
{
  return timeout == 0 ? std::chrono::duration_cast<std::chrono::milliseconds>(kUnlimitedTransfer)
                      : std::chrono::milliseconds(timeout);
}

// Cancellation maps to LIBUSB_ERROR_INTERRUPTED for synchronous calls, while transferStatusOf
// reports it as LIBUSB_TRANSFER_CANCELLED.
int errorOf(eTransferStatus status)
{
  switch (status) {
  case eTransferStatus::eCompleted: return LIBUSB_SUCCESS;
  case eTransferStatus::eStalled: return LIBUSB_ERROR_PIPE;
  case eTransferStatus::eTimedOut: return LIBUSB_ERROR_TIMEOUT;
  case eTransferStatus::eCancelled: return LIBUSB_ERROR_INTERRUPTED;
  case eTransferStatus::eNoDevice: return LIBUSB_ERROR_NO_DEVICE;
  case eTransferStatus::eBusy: return LIBUSB_ERROR_BUSY;
  case eTransferStatus::eFailed: return LIBUSB_ERROR_IO;
  }
  return LIBUSB_ERROR_IO;
}

libusb_transfer_status transferStatusOf(eTransferStatus status)
{
  switch (status) {
  case eTransferStatus::eCompleted: return LIBUSB_TRANSFER_COMPLETED;
  case eTransferStatus::eStalled: return LIBUSB_TRANSFER_STALL;
  case eTransferStatus::eTimedOut: return LIBUSB_TRANSFER_TIMED_OUT;
  case eTransferStatus::eCancelled: return LIBUSB_TRANSFER_CANCELLED;
  case eTransferStatus::eNoDevice: return LIBUSB_TRANSFER_NO_DEVICE;
  case eTransferStatus::eBusy:
  case eTransferStatus::eFailed: return LIBUSB_TRANSFER_ERROR;
  }
  return LIBUSB_TRANSFER_ERROR;
}

// Decodes an 8-byte setup packet: two single bytes, then wValue, wIndex and wLength as
// little-endian words.
Driver::Usb::tSetupPacket setupOf(const unsigned char* bytes)
{
  return {bytes[0], bytes[1], static_cast<uint16_t>(bytes[2] | bytes[3] << 8),
          static_cast<uint16_t>(bytes[4] | bytes[5] << 8), static_cast<uint16_t>(bytes[6] | bytes[7] << 8)};
}

} // namespace

Handle::Handle(libusb_device* device, std::unique_ptr<Driver::SimConnection> connection)
    : m_device(device), m_connection(std::move(connection))
{
  // The handle holds the device for its whole life; the destructor drops this reference last.
  m_device->ref();
}

Handle::~Handle()
{
  std::deque<libusb_transfer*> abandoned;
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    abandoned.swap(m_queue);
    // The worker may be blocked in a transfer. Cancelling lets carry return, so the join below
    // does not wait out the transfer's time limit.
    if (m_current)
      m_connection->cancelAll();
  }
  m_wake.notify_all();
  // The worker returns as soon as it sees m_stopping, without taking more from the queue.
  if (m_worker.joinable())
    m_worker.join();
  // Closing with transfers still pending is the caller's mistake; they end as cancelled.
  for (libusb_transfer* transfer : abandoned) {
    transfer->status = LIBUSB_TRANSFER_CANCELLED;
    transfer->actual_length = 0;
    // The callback runs later, in whichever thread next handles events on the context.
    m_device->context().complete(transfer);
  }
  m_device->unref();
}

// Walks the configuration for an interface descriptor with this number (and alternate setting,
// unless it is negative); `alternates` counts the settings of the interface.
static bool findInterface(const std::vector<uint8_t>& configuration, int interface, int alternate, int& alternates)
{
  bool found = false;
  alternates = 0;
  // Steps by each descriptor's bLength. A length below 2 ends the walk, since a 0 would never
  // advance.
  for (size_t at = 0; at + 1 < configuration.size() && configuration[at] >= 2; at += configuration[at]) {
    // An interface descriptor needs 9 bytes; byte 2 is bInterfaceNumber and byte 3 is
    // bAlternateSetting.
    if (configuration[at + 1] != Driver::Usb::kInterfaceDescriptor || at + 9 > configuration.size())
      continue;
    if (configuration[at + 2] != interface)
      continue;
    ++alternates;
    // Counting continues after a match, so alternates always covers every setting. For example,
    // interface 0 with settings 0 and 1, asked for alternate 1, is found with alternates 2.
    if (alternate < 0 || configuration[at + 3] == alternate)
      found = true;
  }
  return found;
}

bool Handle::interfaceExists(int interface, int alternate) const
{
  int alternates = 0;
  return findInterface(m_device->configuration(), interface, alternate, alternates);
}

int Handle::claim(int interface)
{
  // Interface numbers are limited to 0-31 so each one fits a bit of m_claimed.
  if (interface < 0 || interface >= 32)
    return LIBUSB_ERROR_INVALID_PARAM;
  if (!interfaceExists(interface, -1))
    return LIBUSB_ERROR_NOT_FOUND;
  // The sim bus claims whole units for a process; an interface another program holds is busy.
  const auto status = m_connection->claim(kStandardRequestLimit);
  if (status != eTransferStatus::eCompleted)
    return errorOf(status);
  std::lock_guard lock(m_mutex);
  // The bit is set only after the bus claim succeeds.
  m_claimed |= 1u << interface;
  return LIBUSB_SUCCESS;
}

int Handle::release(int interface)
{
  if (interface < 0 || interface >= 32)
    return LIBUSB_ERROR_INVALID_PARAM;
  std::lock_guard lock(m_mutex);
  // Release only clears the bit and makes no bus request.
  if (!(m_claimed & 1u << interface))
    return LIBUSB_ERROR_NOT_FOUND;
  m_claimed &= ~(1u << interface);
  return LIBUSB_SUCCESS;
}

int Handle::setAltSetting(int interface, int alternate)
{
  if (interface < 0 || interface >= 32 || alternate < 0 || alternate > 255)
    return LIBUSB_ERROR_INVALID_PARAM;
  {
    std::lock_guard lock(m_mutex);
    // As with libusb, an interface must be claimed before its setting can change.
    if (!(m_claimed & 1u << interface))
      return LIBUSB_ERROR_NOT_FOUND;
  }
  int alternates = 0;
  if (!findInterface(m_device->configuration(), interface, alternate, alternates))
    return LIBUSB_ERROR_NOT_FOUND;
  // USB 2.0 §9.4.10 SET_INTERFACE: wValue = alternate setting, wIndex = interface.
  const Driver::Usb::tSetupPacket setup{Driver::Usb::kTypeStandard | Driver::Usb::kRecipientInterface, kSetInterface,
                                        static_cast<uint16_t>(alternate), static_cast<uint16_t>(interface), 0};
  const auto result = m_connection->controlTransfer(setup, nullptr, kStandardRequestLimit);
  // Devices with a single setting may stall SET_INTERFACE; Linux takes that as success.
  if (result.status == eTransferStatus::eStalled && alternates == 1)
    return LIBUSB_SUCCESS;
  return errorOf(result.status);
}

int Handle::controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, unsigned char* data,
                            uint16_t length, unsigned int timeout)
{
  // Longer data stages are refused before any bus request.
  if (length > kLargestControlData)
    return LIBUSB_ERROR_INVALID_PARAM;
  if (length > 0 && !data)
    return LIBUSB_ERROR_INVALID_PARAM;
  const Driver::Usb::tSetupPacket setup{requestType, request, value, index, length};
  const auto result = m_connection->controlTransfer(setup, data, limitOf(timeout));
  if (result.status != eTransferStatus::eCompleted)
    return errorOf(result.status);
  // A completed transfer returns the byte count the connection reports.
  return static_cast<int>(result.length);
}

int Handle::reset()
{
  const eTransferStatus status = m_connection->resetPort(kStandardRequestLimit);
  if (status != eTransferStatus::eCompleted)
    return errorOf(status);
  // Like a host after a port reset, read the device descriptor again: a device that left the bus
  // or came back as another device is "not found", as libusb reports re-enumerated devices.
  std::vector<uint8_t> descriptor(Driver::Usb::kDeviceDescriptorLength);
  const Driver::Usb::tSetupPacket setup{Driver::Usb::kDirectionIn, Driver::Usb::kGetDescriptor,
                                        Driver::Usb::kDeviceDescriptor << 8, 0, Driver::Usb::kDeviceDescriptorLength};
  const auto result = m_connection->controlTransfer(setup, descriptor.data(), kStandardRequestLimit);
  // The fresh descriptor must match the stored one byte for byte; any difference, or a failed
  // read, gives LIBUSB_ERROR_NOT_FOUND.
  if (result.status != eTransferStatus::eCompleted || descriptor != m_device->deviceDescriptor())
    return LIBUSB_ERROR_NOT_FOUND;
  return LIBUSB_SUCCESS;
}

int Handle::submit(libusb_transfer* transfer)
{
  // Only control transfers are queued; every other type answers LIBUSB_ERROR_NOT_SUPPORTED.
  if (transfer->type != LIBUSB_TRANSFER_TYPE_CONTROL)
    return LIBUSB_ERROR_NOT_SUPPORTED;
  constexpr int kSetupSize = LIBUSB_CONTROL_SETUP_SIZE;
  if (transfer->length < kSetupSize || !transfer->buffer)
    return LIBUSB_ERROR_INVALID_PARAM;
  const auto setup = setupOf(transfer->buffer);
  // The buffer must hold the setup packet and its full data stage. For example, wLength 64 needs a
  // length of at least 72.
  if (setup.wLength > kLargestControlData || transfer->length < kSetupSize + setup.wLength)
    return LIBUSB_ERROR_INVALID_PARAM;
  {
    std::lock_guard lock(m_mutex);
    // Once the destructor has begun, nothing more is queued.
    if (m_stopping)
      return LIBUSB_ERROR_NO_DEVICE;
    transfer->status = LIBUSB_TRANSFER_COMPLETED;
    transfer->actual_length = 0;
    m_queue.push_back(transfer);
    // The worker is started by the first submit and keeps running until the handle is destroyed.
    if (!m_worker.joinable())
      m_worker = std::thread([this] { work(); });
  }
  m_wake.notify_all();
  return LIBUSB_SUCCESS;
}

int Handle::cancel(libusb_transfer* transfer)
{
  std::unique_lock lock(m_mutex);
  if (auto queued = std::find(m_queue.begin(), m_queue.end(), transfer); queued != m_queue.end()) {
    m_queue.erase(queued);
    // The lock is released before completing. A transfer that is no longer queued cannot be taken
    // by the worker.
    lock.unlock();
    transfer->status = LIBUSB_TRANSFER_CANCELLED;
    transfer->actual_length = 0;
    m_device->context().complete(transfer);
    return LIBUSB_SUCCESS;
  }
  // Only the transfer in flight can still be cancelled, and only once. A finished transfer, an
  // unknown one or a second cancel gives LIBUSB_ERROR_NOT_FOUND.
  if (m_current != transfer || m_currentCancelled)
    return LIBUSB_ERROR_NOT_FOUND;
  m_currentCancelled = true;
  // This ends the running request on the connection; carry then records whatever status comes
  // back.
  m_connection->cancelAll();
  return LIBUSB_SUCCESS;
}

void Handle::work()
{
  std::unique_lock lock(m_mutex);
  for (;;) {
    // Stopping takes priority over queued work; the destructor completes what is left as
    // cancelled.
    m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    if (m_stopping)
      return;
    libusb_transfer* transfer = m_queue.front();
    m_queue.pop_front();
    m_current = transfer;
    m_currentCancelled = false;
    // Unlocked while carrying, so submit and cancel are not blocked for the length of a transfer.
    lock.unlock();
    carry(transfer);
    lock.lock();
    // Cleared before completing, so a late cancel of this transfer finds nothing rather than
    // cutting into the next one.
    m_current = nullptr;
    lock.unlock();
    m_device->context().complete(transfer);
    lock.lock();
  }
}

void Handle::carry(libusb_transfer* transfer)
{
  const auto setup = setupOf(transfer->buffer);
  const auto result =
      m_connection->controlTransfer(setup, transfer->buffer + LIBUSB_CONTROL_SETUP_SIZE, limitOf(transfer->timeout));
  transfer->status = transferStatusOf(result.status);
  // Any outcome other than completion reports no bytes transferred.
  transfer->actual_length = result.status == eTransferStatus::eCompleted ? static_cast<int>(result.length) : 0;
}

} // namespace Kelo::SimFront
