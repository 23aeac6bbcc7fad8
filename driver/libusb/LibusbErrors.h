#pragma once
// Where libusb's results become the driver's: the transfer outcomes of the transport contract
// and the Windows error codes of opening a device.

#include "driver/ITransport.h"

#include <cstdint>

namespace Kelo::Driver::LibusbErrors {

// A finished transfer's libusb_transfer_status. `cancelledByHost` tells a cancel of cancelAll()
// (eCancelled) from one made because the limit passed (eTimedOut).
eTransferStatus transferStatus(int libusbTransferStatus, bool cancelledByHost);

// A failed libusb_submit_transfer or libusb_reset_device.
eTransferStatus submitError(int libusbError);

// A failed libusb_open or libusb_claim_interface: 5 for a device node the user may not open
// (EACCES; the udev rule is missing), 32 for an interface another program has claimed, 1167 for
// a device that left the bus, 31 otherwise.
uint32_t openError(int libusbError);

} // namespace Kelo::Driver::LibusbErrors
