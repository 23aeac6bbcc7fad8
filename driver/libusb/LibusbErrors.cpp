/*
 * Turns libusb's transfer statuses and error codes into the driver's transfer outcomes and open
 * errors, each through one stateless switch, so any code not named in a switch falls to its
 * default.
 */
#include "driver/libusb/LibusbErrors.h"

#include "driver/ErrorCodes.h"

#include <libusb.h>

namespace Kelo::Driver::LibusbErrors {

// The only status whose meaning depends on the caller is LIBUSB_TRANSFER_CANCELLED:
// controlTransfer passes !timedOut, so a cancel it made itself after its deadline reads as
// eTimedOut, and any other cancel reads as eCancelled.
eTransferStatus transferStatus(int libusbTransferStatus, bool cancelledByHost)
{
  switch (libusbTransferStatus) {
  case LIBUSB_TRANSFER_COMPLETED: return eTransferStatus::eCompleted;
  case LIBUSB_TRANSFER_STALL: return eTransferStatus::eStalled;
  case LIBUSB_TRANSFER_TIMED_OUT: return eTransferStatus::eTimedOut;
  case LIBUSB_TRANSFER_CANCELLED: return cancelledByHost ? eTransferStatus::eCancelled : eTransferStatus::eTimedOut;
  case LIBUSB_TRANSFER_NO_DEVICE: return eTransferStatus::eNoDevice;
  default: return eTransferStatus::eFailed; // LIBUSB_TRANSFER_ERROR, LIBUSB_TRANSFER_OVERFLOW
  }
}

eTransferStatus submitError(int libusbError)
{
  switch (libusbError) {
  case LIBUSB_SUCCESS: return eTransferStatus::eCompleted;
  case LIBUSB_ERROR_NO_DEVICE: return eTransferStatus::eNoDevice;
  case LIBUSB_ERROR_PIPE: return eTransferStatus::eStalled;
  case LIBUSB_ERROR_TIMEOUT: return eTransferStatus::eTimedOut;
  case LIBUSB_ERROR_BUSY: return eTransferStatus::eBusy;
  default: return eTransferStatus::eFailed;
  }
}

// Both no-device and not-found mean the device has gone from the bus; every unlisted code, such as
// an I/O error, becomes a general failure.
uint32_t openError(int libusbError)
{
  switch (libusbError) {
  case LIBUSB_SUCCESS: return kErrorSuccess;
  case LIBUSB_ERROR_ACCESS: return kErrorAccessDenied;
  case LIBUSB_ERROR_BUSY: return kErrorSharingViolation;
  case LIBUSB_ERROR_NO_DEVICE:
  case LIBUSB_ERROR_NOT_FOUND: return kErrorDeviceNotConnected;
  default: return kErrorGenFailure;
  }
}

} // namespace Kelo::Driver::LibusbErrors
