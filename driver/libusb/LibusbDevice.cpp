#include "driver/libusb/LibusbDevice.h"

#include "driver/libusb/DfuTransferLimit.h"
#include "driver/libusb/LibusbErrors.h"

#include <libusb.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kelo::Driver {

namespace {

// How long a cancelled transfer may take to come back from libusb. The kernel gives back a
// cancelled request at once; this bounds the wait should it not.
constexpr auto kCancelGrace = std::chrono::seconds(2);

bool readsConfiguration(const Usb::tSetupPacket& setup)
{
  return setup.bmRequestType == (Usb::kDirectionIn | Usb::kTypeStandard | Usb::kRecipientDevice) &&
         setup.bRequest == Usb::kGetDescriptor && setup.wValue >> 8 == Usb::kConfigurationDescriptor;
}

} // namespace

// What a submitted transfer's callback reports to the thread waiting for it.
struct LibusbDevice::tPending {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::vector<uint8_t> buffer; // SETUP packet, then the data stage
};

LibusbDevice::LibusbDevice(std::shared_ptr<LibusbContext> context, std::shared_ptr<LibusbClaim> claim)
    : m_context(std::move(context)), m_claim(std::move(claim)), m_handle(m_claim->handle())
{
}

LibusbDevice::~LibusbDevice() = default;

void LibusbDevice::finished(libusb_transfer* transfer)
{
  auto* pending = static_cast<tPending*>(transfer->user_data);
  // Notified under the lock: the waiter frees `pending` as soon as it sees `finished`.
  std::lock_guard lock(pending->mutex);
  pending->finished = true;
  pending->done.notify_all();
}

eTransferStatus LibusbDevice::acquirePipe(TimePoint deadline, uint64_t generation)
{
  std::unique_lock lock(m_mutex);
  while (m_pipeBusy) {
    if (m_cancelGeneration.load() != generation)
      return eTransferStatus::eCancelled;
    if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_pipeBusy)
      return eTransferStatus::eTimedOut;
  }
  if (m_cancelGeneration.load() != generation)
    return eTransferStatus::eCancelled;
  m_pipeBusy = true;
  return eTransferStatus::eCompleted;
}

void LibusbDevice::releasePipe()
{
  std::lock_guard lock(m_mutex);
  m_pipeBusy = false;
  m_changed.notify_all();
}

void LibusbDevice::cancelAll()
{
  m_cancelGeneration.fetch_add(1);
  std::lock_guard lock(m_mutex);
  if (m_inFlight)
    libusb_cancel_transfer(m_inFlight);
  m_changed.notify_all();
}

tTransferResult LibusbDevice::controlTransfer(const Usb::tSetupPacket& setup, uint8_t* data,
                                              std::chrono::milliseconds limit)
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const uint64_t generation = m_cancelGeneration.load();
  if (const auto status = acquirePipe(deadline, generation); status != eTransferStatus::eCompleted)
    return {status, 0};

  auto pending = std::make_unique<tPending>();
  pending->buffer.assign(LIBUSB_CONTROL_SETUP_SIZE + setup.wLength, 0);
  libusb_fill_control_setup(pending->buffer.data(), setup.bmRequestType, setup.bRequest, setup.wValue, setup.wIndex,
                            setup.wLength);
  if (!setup.deviceToHost() && setup.wLength > 0)
    std::memcpy(pending->buffer.data() + LIBUSB_CONTROL_SETUP_SIZE, data, setup.wLength);
  libusb_transfer* transfer = libusb_alloc_transfer(0);
  if (!transfer) {
    releasePipe();
    return {eTransferStatus::eFailed, 0};
  }
  // No libusb time-out: the wait below ends the transfer, so that a limit and a cancel end it the
  // same way.
  libusb_fill_control_transfer(transfer, m_handle, pending->buffer.data(), &LibusbDevice::finished, pending.get(), 0);
  m_context->startEvents();
  {
    std::lock_guard lock(m_mutex);
    const int submitted =
        m_cancelGeneration.load() != generation ? LIBUSB_ERROR_INTERRUPTED : libusb_submit_transfer(transfer);
    if (submitted != LIBUSB_SUCCESS) {
      libusb_free_transfer(transfer);
      m_pipeBusy = false;
      m_changed.notify_all();
      if (submitted == LIBUSB_ERROR_INTERRUPTED)
        return {eTransferStatus::eCancelled, 0};
      return {LibusbErrors::submitError(submitted), 0};
    }
    m_inFlight = transfer;
  }

  bool timedOut = false;
  {
    std::unique_lock lock(pending->mutex);
    if (!pending->done.wait_until(lock, deadline, [&] { return pending->finished; })) {
      timedOut = true;
      lock.unlock();
      libusb_cancel_transfer(transfer);
      lock.lock();
      if (!pending->done.wait_for(lock, kCancelGrace, [&] { return pending->finished; })) {
        // libusb still owns the transfer and its buffer: leave both allocated rather than free
        // memory the kernel may yet write to.
        lock.unlock();
        static_cast<void>(pending.release());
        {
          std::lock_guard device(m_mutex);
          m_inFlight = nullptr;
        }
        releasePipe();
        return {eTransferStatus::eTimedOut, 0};
      }
    }
  }
  {
    std::lock_guard lock(m_mutex);
    m_inFlight = nullptr;
  }

  tTransferResult result;
  result.status = LibusbErrors::transferStatus(transfer->status, !timedOut);
  if (result.status == eTransferStatus::eCompleted) {
    result.length = setup.deviceToHost()
                        ? std::min<uint32_t>(static_cast<uint32_t>(std::max(transfer->actual_length, 0)), setup.wLength)
                        : setup.wLength;
    if (setup.deviceToHost() && result.length > 0) {
      std::memcpy(data, pending->buffer.data() + LIBUSB_CONTROL_SETUP_SIZE, result.length);
      if (readsConfiguration(setup))
        capDfuTransferSize(std::span<uint8_t>(data, result.length));
    }
  }
  libusb_free_transfer(transfer);
  releasePipe();
  return result;
}

eTransferStatus LibusbDevice::resetPort(std::chrono::milliseconds limit)
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (const auto status = acquirePipe(deadline, m_cancelGeneration.load()); status != eTransferStatus::eCompleted)
    return status;
  const int reset = libusb_reset_device(m_handle);
  releasePipe();
  // A device that comes back from the reset as another device (DFU mode left, or entered) is
  // "not found" to libusb: it did see the reset.
  if (reset == LIBUSB_SUCCESS || reset == LIBUSB_ERROR_NOT_FOUND)
    return eTransferStatus::eCompleted;
  return LibusbErrors::submitError(reset);
}

} // namespace Kelo::Driver
