/*
 * Opens a libusb device and claims its DFU interface if it has one, wrapping the handle in a
 * shared LibusbClaim whose destructor releases the interface and closes the handle. dfuInterfaceOf
 * reads the active configuration, falling back to configuration 0, and returns the interface
 * number of the first alternate setting with the DFU class and subclass. Each libusb failure is
 * mapped through LibusbErrors::openError into the out parameter; success sets it to kErrorSuccess.
 */
#include "driver/libusb/LibusbClaim.h"

#include "driver/ErrorCodes.h"
#include "driver/Usb.h"
#include "driver/libusb/LibusbErrors.h"

#include <libusb.h>

namespace Kelo::Driver {

namespace {

// The number of the DFU interface (DFU 1.1 §4.1.2, §4.2.3: class 0xFE, subclass 1) of the active
// configuration, or -1.
int dfuInterfaceOf(libusb_device* device)
{
  libusb_config_descriptor* config = nullptr;
  // When the active configuration cannot be read, configuration 0 is tried next; if both fail, the
  // device counts as having no DFU interface.
  if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS &&
      libusb_get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS)
    return -1;
  int found = -1;
  // `found < 0` stops the outer loop once the inner break has recorded a match, so the first DFU
  // setting found wins.
  for (int i = 0; i < config->bNumInterfaces && found < 0; ++i)
    for (int a = 0; a < config->interface[i].num_altsetting; ++a) {
      const libusb_interface_descriptor& setting = config->interface[i].altsetting[a];
      if (setting.bInterfaceClass == Usb::kClassApplicationSpecific &&
          setting.bInterfaceSubClass == Usb::kSubclassDfu) {
        found = setting.bInterfaceNumber;
        break;
      }
    }
  // The descriptor libusb returned is freed before returning, on the match and the no-match paths
  // alike.
  libusb_free_config_descriptor(config);
  return found;
}

} // namespace

std::shared_ptr<LibusbClaim> LibusbClaim::open(std::shared_ptr<LibusbContext> context, libusb_device* device,
                                               uint32_t& error)
{
  libusb_device_handle* handle = nullptr;
  if (const int opened = libusb_open(device, &handle); opened != LIBUSB_SUCCESS) {
    error = LibusbErrors::openError(opened);
    return nullptr;
  }
  const int interface = dfuInterfaceOf(device);
  // A device with no DFU interface is opened without a claim; m_interface stays -1, and the
  // destructor then skips the release.
  if (interface >= 0)
    if (const int claimed = libusb_claim_interface(handle, interface); claimed != LIBUSB_SUCCESS) {
      // No LibusbClaim owns the handle yet, so it has to be closed here or it would stay open.
      libusb_close(handle);
      error = LibusbErrors::openError(claimed);
      return nullptr;
    }
  error = kErrorSuccess;
  // The constructor is private, so the object is made with new rather than std::make_shared.
  return std::shared_ptr<LibusbClaim>(new LibusbClaim(std::move(context), handle, interface));
}

LibusbClaim::LibusbClaim(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle, int interface)
    : m_context(std::move(context)), m_handle(handle), m_interface(interface)
{
}

LibusbClaim::~LibusbClaim()
{
  // The interface is released before the handle closes, because releasing needs the open handle.
  if (m_interface >= 0)
    libusb_release_interface(m_handle, m_interface);
  libusb_close(m_handle);
}

} // namespace Kelo::Driver
