// The libusb-1.0 functions a DFU host calls, served from the sim bus. Signatures and results
// follow the system's libusb.h; whatever a simulated unit cannot have (bulk, interrupt and
// isochronous transfers, kernel drivers, several configurations) answers as libusb does on a
// device without it.

#include "tools/libusb-sim-front/ConfigDescriptor.h"
#include "tools/libusb-sim-front/FrontObjects.h"

#include "driver/ErrorCodes.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace Kelo::SimFront;

namespace {

// Guards g_default and g_defaultUsers. contextOf also takes it, so a caller passing null never
// reads the default pointer while libusb_init or libusb_exit is changing it.
std::mutex g_defaultMutex;
// The context that every call with a null context falls back to. The first libusb_init(nullptr)
// creates it, and it is deleted when the matching libusb_exit(nullptr) calls bring g_defaultUsers
// back to zero.
libusb_context* g_default = nullptr;
// Counts libusb_init(nullptr) calls not yet matched by a libusb_exit(nullptr).
int g_defaultUsers = 0;

// Resolves null to the default context. The result is itself null when no libusb_init(nullptr) is
// outstanding; callers turn that into LIBUSB_ERROR_INVALID_PARAM or do nothing.
libusb_context* contextOf(libusb_context* context)
{
  if (context)
    return context;
  std::lock_guard lock(g_defaultMutex);
  return g_default;
}

} // namespace

// A non-null out-pointer gets a context of its own. A null one shares the default, so two
// libusb_init(nullptr) calls need two libusb_exit(nullptr) calls before it is deleted.
int libusb_init(libusb_context** context)
{
  if (context) {
    *context = new libusb_context();
    return LIBUSB_SUCCESS;
  }
  std::lock_guard lock(g_defaultMutex);
  if (!g_default)
    g_default = new libusb_context();
  ++g_defaultUsers;
  return LIBUSB_SUCCESS;
}

// A given context is deleted outright. For the default, the g_defaultUsers > 0 test keeps a
// surplus libusb_exit(nullptr) from driving the count negative. For example, init, init, exit
// leaves one user and keeps the context alive.
void libusb_exit(libusb_context* context)
{
  if (context) {
    delete context;
    return;
  }
  std::lock_guard lock(g_defaultMutex);
  if (g_defaultUsers > 0 && --g_defaultUsers == 0) {
    delete g_default;
    g_default = nullptr;
  }
}

// The three listed options are accepted and ignored, and the variadic argument is never read. Any
// other option gives LIBUSB_ERROR_INVALID_PARAM.
int libusb_set_option(libusb_context*, enum libusb_option option, ...)
{
  switch (option) {
  case LIBUSB_OPTION_LOG_LEVEL:
  case LIBUSB_OPTION_USE_USBDK:
  case LIBUSB_OPTION_NO_DEVICE_DISCOVERY: return LIBUSB_SUCCESS;
  default: return LIBUSB_ERROR_INVALID_PARAM;
  }
}

// There is no logging here; this setter and libusb_set_log_cb accept their arguments and drop
// them.
void libusb_set_debug(libusb_context*, int) {}

void libusb_set_log_cb(libusb_context*, libusb_log_cb, int) {}

const struct libusb_version* libusb_get_version(void)
{
  // The API level of the header this front is built against; the text says what answers.
  static const libusb_version version{1, 0, 26, 0, "", "kelo libusb-sim-front (sim bus)"};
  return &version;
}

// Only these two capabilities report 1. Any other capability, such as HID access or kernel-driver
// detach, reports 0.
int libusb_has_capability(uint32_t capability)
{
  return capability == LIBUSB_CAP_HAS_CAPABILITY || capability == LIBUSB_CAP_HAS_HOTPLUG;
}

// Covers both error codes (negative) and transfer statuses (non-negative). Success and a completed
// transfer are both 0, so one case names them together.
const char* libusb_error_name(int code)
{
  switch (code) {
  case LIBUSB_SUCCESS: return "LIBUSB_SUCCESS / LIBUSB_TRANSFER_COMPLETED";
  case LIBUSB_ERROR_IO: return "LIBUSB_ERROR_IO";
  case LIBUSB_ERROR_INVALID_PARAM: return "LIBUSB_ERROR_INVALID_PARAM";
  case LIBUSB_ERROR_ACCESS: return "LIBUSB_ERROR_ACCESS";
  case LIBUSB_ERROR_NO_DEVICE: return "LIBUSB_ERROR_NO_DEVICE";
  case LIBUSB_ERROR_NOT_FOUND: return "LIBUSB_ERROR_NOT_FOUND";
  case LIBUSB_ERROR_BUSY: return "LIBUSB_ERROR_BUSY";
  case LIBUSB_ERROR_TIMEOUT: return "LIBUSB_ERROR_TIMEOUT";
  case LIBUSB_ERROR_OVERFLOW: return "LIBUSB_ERROR_OVERFLOW";
  case LIBUSB_ERROR_PIPE: return "LIBUSB_ERROR_PIPE";
  case LIBUSB_ERROR_INTERRUPTED: return "LIBUSB_ERROR_INTERRUPTED";
  case LIBUSB_ERROR_NO_MEM: return "LIBUSB_ERROR_NO_MEM";
  case LIBUSB_ERROR_NOT_SUPPORTED: return "LIBUSB_ERROR_NOT_SUPPORTED";
  case LIBUSB_ERROR_OTHER: return "LIBUSB_ERROR_OTHER";
  case LIBUSB_TRANSFER_ERROR: return "LIBUSB_TRANSFER_ERROR";
  case LIBUSB_TRANSFER_TIMED_OUT: return "LIBUSB_TRANSFER_TIMED_OUT";
  case LIBUSB_TRANSFER_CANCELLED: return "LIBUSB_TRANSFER_CANCELLED";
  case LIBUSB_TRANSFER_STALL: return "LIBUSB_TRANSFER_STALL";
  case LIBUSB_TRANSFER_NO_DEVICE: return "LIBUSB_TRANSFER_NO_DEVICE";
  case LIBUSB_TRANSFER_OVERFLOW: return "LIBUSB_TRANSFER_OVERFLOW";
  default: return "**UNKNOWN**";
  }
}

// Unlike libusb_error_name, transfer statuses fall through to "Other error". The text is always
// English, whatever libusb_setlocale was given.
const char* libusb_strerror(int code)
{
  switch (code) {
  case LIBUSB_SUCCESS: return "Success";
  case LIBUSB_ERROR_IO: return "Input/Output Error";
  case LIBUSB_ERROR_INVALID_PARAM: return "Invalid parameter";
  case LIBUSB_ERROR_ACCESS: return "Access denied (insufficient permissions)";
  case LIBUSB_ERROR_NO_DEVICE: return "No such device (it may have been disconnected)";
  case LIBUSB_ERROR_NOT_FOUND: return "Entity not found";
  case LIBUSB_ERROR_BUSY: return "Resource busy";
  case LIBUSB_ERROR_TIMEOUT: return "Operation timed out";
  case LIBUSB_ERROR_OVERFLOW: return "Overflow";
  case LIBUSB_ERROR_PIPE: return "Pipe error";
  case LIBUSB_ERROR_INTERRUPTED: return "System call interrupted (perhaps due to signal)";
  case LIBUSB_ERROR_NO_MEM: return "Insufficient memory";
  case LIBUSB_ERROR_NOT_SUPPORTED: return "Operation not supported or unimplemented on this platform";
  default: return "Other error";
  }
}

// Any locale is accepted. libusb_strerror keeps its English text.
int libusb_setlocale(const char*)
{
  return LIBUSB_SUCCESS;
}

// Device list.

ssize_t libusb_get_device_list(libusb_context* context, libusb_device*** list)
{
  context = contextOf(context);
  if (!context || !list)
    return LIBUSB_ERROR_INVALID_PARAM;
  // devices() returns each device with a reference already taken for the caller. If allocation
  // fails, those references are dropped here so none outlives the failed call.
  const auto devices = context->devices();
  // One extra slot, zeroed by calloc, ends the list with null, and libusb_free_device_list walks
  // up to it. For example, two devices get three slots and result[2] is null.
  auto** result = static_cast<libusb_device**>(std::calloc(devices.size() + 1, sizeof(libusb_device*)));
  if (!result) {
    for (libusb_device* device : devices)
      device->unref();
    return LIBUSB_ERROR_NO_MEM;
  }
  // The list takes over the references from devices(). libusb_free_device_list(list, 1) or
  // per-device unrefs release them.
  std::copy(devices.begin(), devices.end(), result);
  *list = result;
  return static_cast<ssize_t>(devices.size());
}

// The walk stops at the null terminator. With unref set to 0, the caller keeps every reference the
// list held.
void libusb_free_device_list(libusb_device** list, int unref)
{
  if (!list)
    return;
  if (unref)
    for (libusb_device** device = list; *device; ++device)
      (*device)->unref();
  std::free(list);
}

libusb_device* libusb_ref_device(libusb_device* device)
{
  device->ref();
  return device;
}

void libusb_unref_device(libusb_device* device)
{
  if (device)
    device->unref();
}

// Copies the 18-byte device descriptor field by field; the bytes are read as stored, with no
// length check.
int libusb_get_device_descriptor(libusb_device* device, struct libusb_device_descriptor* descriptor)
{
  const auto& bytes = device->deviceDescriptor();
  // USB words are little-endian, low byte first. For example, bytes 0x34 and 0x12 give 0x1234.
  auto word = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  descriptor->bLength = bytes[0];
  descriptor->bDescriptorType = bytes[1];
  descriptor->bcdUSB = word(2);
  descriptor->bDeviceClass = bytes[4];
  descriptor->bDeviceSubClass = bytes[5];
  descriptor->bDeviceProtocol = bytes[6];
  descriptor->bMaxPacketSize0 = bytes[7];
  descriptor->idVendor = word(8);
  descriptor->idProduct = word(10);
  descriptor->bcdDevice = word(12);
  descriptor->iManufacturer = bytes[14];
  descriptor->iProduct = bytes[15];
  descriptor->iSerialNumber = bytes[16];
  descriptor->bNumConfigurations = bytes[17];
  return LIBUSB_SUCCESS;
}

// A simulated unit has one configuration, index 0, value taken from its descriptor.
int libusb_get_config_descriptor(libusb_device* device, uint8_t index, struct libusb_config_descriptor** config)
{
  // A unit has only configuration index 0; any other index answers LIBUSB_ERROR_NOT_FOUND.
  if (index != 0)
    return LIBUSB_ERROR_NOT_FOUND;
  return makeConfigDescriptor(device->configuration(), config);
}

// With a single configuration, the active one is always index 0.
int libusb_get_active_config_descriptor(libusb_device* device, struct libusb_config_descriptor** config)
{
  return libusb_get_config_descriptor(device, 0, config);
}

int libusb_get_config_descriptor_by_value(libusb_device* device, uint8_t value,
                                          struct libusb_config_descriptor** config)
{
  const auto& bytes = device->configuration();
  // bConfigurationValue is byte 5 of the 9-byte configuration header. Bytes too short to hold a
  // header, or any other value, give LIBUSB_ERROR_NOT_FOUND.
  if (bytes.size() < 9 || bytes[5] != value)
    return LIBUSB_ERROR_NOT_FOUND;
  return makeConfigDescriptor(bytes, config);
}

void libusb_free_config_descriptor(struct libusb_config_descriptor* config)
{
  if (config)
    freeConfigDescriptor(config);
}

uint8_t libusb_get_bus_number(libusb_device*)
{
  // Every unit reports the same bus number.
  return kBusNumber;
}

uint8_t libusb_get_port_number(libusb_device* device)
{
  // This is the port the device was built with, so a unit keeps the same number across plugs.
  return device->port();
}

// Every unit sits on a root port: its path is that one port.
int libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int length)
{
  // A path here is always one port deep. A length of at least 1 gets ports[0] and returns 1; a
  // length of 0 cannot hold even that.
  if (length < 1)
    return LIBUSB_ERROR_OVERFLOW;
  ports[0] = device->port();
  return 1;
}

int libusb_get_port_path(libusb_context*, libusb_device* device, uint8_t* path, uint8_t length)
{
  // The uint8_t length widens to int, so 0 still gives LIBUSB_ERROR_OVERFLOW.
  return libusb_get_port_numbers(device, path, length);
}

libusb_device* libusb_get_parent(libusb_device*)
{
  // Units sit on root ports with no hub above them, so there is never a parent.
  return nullptr;
}

uint8_t libusb_get_device_address(libusb_device* device)
{
  return device->address();
}

int libusb_get_device_speed(libusb_device*)
{
  // Every unit reports full speed.
  return LIBUSB_SPEED_FULL;
}

int libusb_get_max_packet_size(libusb_device*, unsigned char)
{
  return LIBUSB_ERROR_NOT_FOUND; // no endpoint but the default pipe is used through this front
}

// Opening and the handle's operations.

int libusb_open(libusb_device* device, libusb_device_handle** handle)
{
  // connect fills this in only when it fails. The value then picks which libusb error to return.
  uint32_t error = 0;
  // Opening only connects; libusb_claim_interface() takes the unit, as on a real host.
  auto connection = device->context().bus().connect(device->instance(), error);
  // Only a refused access maps to LIBUSB_ERROR_ACCESS; any other failure reads as the device being
  // gone.
  if (!connection)
    return error == Kelo::Driver::kErrorAccessDenied ? LIBUSB_ERROR_ACCESS : LIBUSB_ERROR_NO_DEVICE;
  *handle = new libusb_device_handle(device, std::move(connection));
  return LIBUSB_SUCCESS;
}

// Opens the first matching device that opens successfully; a match that fails to open is skipped
// and the search goes on. A failed list (negative count) leaves list null, so the loop does not
// run and the free call returns at once.
libusb_device_handle* libusb_open_device_with_vid_pid(libusb_context* context, uint16_t vendorId, uint16_t productId)
{
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context, &list);
  libusb_device_handle* handle = nullptr;
  for (ssize_t i = 0; i < count && !handle; ++i)
    if (list[i]->vendorId() == vendorId && list[i]->productId() == productId && libusb_open(list[i], &handle) != 0)
      handle = nullptr;
  // Dropping the list's references is safe after a successful open, because the Handle constructor
  // took its own reference on the device.
  libusb_free_device_list(list, 1);
  return handle;
}

void libusb_close(libusb_device_handle* handle)
{
  // The Handle destructor stops its worker, completes queued transfers as cancelled and drops its
  // device reference.
  delete handle;
}

libusb_device* libusb_get_device(libusb_device_handle* handle)
{
  return handle->device();
}

int libusb_get_configuration(libusb_device_handle* handle, int* configuration)
{
  const auto& bytes = handle->device()->configuration();
  *configuration = bytes.size() >= 9 ? bytes[5] : 0;
  return LIBUSB_SUCCESS;
}

int libusb_set_configuration(libusb_device_handle* handle, int configuration)
{
  const auto& bytes = handle->device()->configuration();
  // -1 and 0 (unconfigure) and the unit's own value are accepted without any bus request, and
  // nothing changes state. Any other value gives LIBUSB_ERROR_NOT_FOUND.
  if (configuration != -1 && configuration != 0 && (bytes.size() < 9 || configuration != bytes[5]))
    return LIBUSB_ERROR_NOT_FOUND;
  return LIBUSB_SUCCESS;
}

int libusb_claim_interface(libusb_device_handle* handle, int interface)
{
  return handle->claim(interface);
}

int libusb_release_interface(libusb_device_handle* handle, int interface)
{
  return handle->release(interface);
}

int libusb_set_interface_alt_setting(libusb_device_handle* handle, int interface, int alternate)
{
  return handle->setAltSetting(interface, alternate);
}

int libusb_clear_halt(libusb_device_handle*, unsigned char)
{
  // Only the default control pipe is used, so no endpoint exists whose halt could be cleared.
  return LIBUSB_ERROR_NOT_FOUND;
}

int libusb_reset_device(libusb_device_handle* handle)
{
  return handle->reset();
}

// No kernel driver ever holds a simulated unit's interfaces.
int libusb_kernel_driver_active(libusb_device_handle*, int)
{
  // 0 tells the caller no kernel driver is attached.
  return 0;
}

int libusb_detach_kernel_driver(libusb_device_handle*, int)
{
  // With no kernel driver, detaching and attaching both find nothing to act on.
  return LIBUSB_ERROR_NOT_FOUND;
}

int libusb_attach_kernel_driver(libusb_device_handle*, int)
{
  return LIBUSB_ERROR_NOT_FOUND;
}

int libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int)
{
  // Accepted with nothing to do, since no kernel driver is ever attached.
  return LIBUSB_SUCCESS;
}

// Transfers.

int libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char* data, uint16_t length, unsigned int timeout)
{
  // Returns the number of bytes moved in the data stage, or a negative libusb error.
  return handle->controlTransfer(requestType, request, value, index, data, length, timeout);
}

int libusb_bulk_transfer(libusb_device_handle*, unsigned char, unsigned char*, int, int*, unsigned int)
{
  // Only control transfers exist on the sim bus; bulk and interrupt both answer
  // LIBUSB_ERROR_NOT_SUPPORTED.
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

int libusb_interrupt_transfer(libusb_device_handle*, unsigned char, unsigned char*, int, int*, unsigned int)
{
  return LIBUSB_ERROR_NOT_SUPPORTED;
}

// Two requests: string descriptor 0 supplies the first language ID at bytes 2-3, then the
// requested string is read in that language. Index 0 is the language list itself, so it is
// refused.
int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* text, int length)
{
  if (index == 0 || length <= 0)
    return LIBUSB_ERROR_INVALID_PARAM;
  unsigned char buffer[255];
  int result = handle->controlTransfer(LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR, LIBUSB_DT_STRING << 8, 0,
                                       buffer, sizeof buffer, 1000);
  // Fewer than 4 bytes cannot carry a language ID. A short answer that is not negative becomes
  // LIBUSB_ERROR_IO.
  if (result < 4)
    return result < 0 ? result : LIBUSB_ERROR_IO;
  const uint16_t language = static_cast<uint16_t>(buffer[2] | buffer[3] << 8);
  result = handle->controlTransfer(LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                   static_cast<uint16_t>(LIBUSB_DT_STRING << 8 | index), language, buffer,
                                   sizeof buffer, 1000);
  if (result < 0)
    return result;
  // The answer is rejected if it is not a string descriptor or if its bLength claims more bytes
  // than arrived.
  if (result < 2 || buffer[1] != LIBUSB_DT_STRING || buffer[0] > result)
    return LIBUSB_ERROR_IO;
  int written = 0;
  // Takes one UTF-16LE unit per step and stops one short of length to leave room for the
  // terminator. Units outside ASCII become '?'. For example, bLength 8 holding 'A', 'B' and U+00E9
  // with length 16 gives "AB?" and returns 3; with length 3 it gives "AB" and returns 2.
  for (int at = 2; at + 1 < buffer[0] && written < length - 1; at += 2)
    text[written++] = buffer[at + 1] == 0 && buffer[at] < 0x80 ? buffer[at] : '?';
  text[written] = 0;
  return written;
}

struct libusb_transfer* libusb_alloc_transfer(int isoPackets)
{
  if (isoPackets < 0)
    return nullptr;
  // The transfer and its isochronous packet descriptors share one zeroed block, so
  // libusb_free_transfer releases both with a single free.
  const size_t size = sizeof(libusb_transfer) + static_cast<size_t>(isoPackets) * sizeof(libusb_iso_packet_descriptor);
  auto* transfer = static_cast<libusb_transfer*>(std::calloc(1, size));
  if (transfer)
    transfer->num_iso_packets = isoPackets;
  return transfer;
}

void libusb_free_transfer(struct libusb_transfer* transfer)
{
  if (!transfer)
    return;
  // The data buffer belongs to the caller unless LIBUSB_TRANSFER_FREE_BUFFER was set.
  if (transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER)
    std::free(transfer->buffer);
  std::free(transfer);
}

int libusb_submit_transfer(struct libusb_transfer* transfer)
{
  if (!transfer || !transfer->dev_handle)
    return LIBUSB_ERROR_INVALID_PARAM;
  // Handle::submit queues only control transfers. The callback runs later, from
  // libusb_handle_events* on the device's context.
  return transfer->dev_handle->submit(transfer);
}

int libusb_cancel_transfer(struct libusb_transfer* transfer)
{
  if (!transfer || !transfer->dev_handle)
    return LIBUSB_ERROR_INVALID_PARAM;
  // A queued transfer is completed as cancelled at once; a running one is cancelled on the
  // connection. Either way its callback still comes through event handling.
  return transfer->dev_handle->cancel(transfer);
}

// Event handling: callbacks of finished transfers and hotplug events run in the thread that
// handles events, as with libusb.

int libusb_handle_events_timeout_completed(libusb_context* context, struct timeval* limit, int* completed)
{
  context = contextOf(context);
  // A null limit makes the context wait up to its longest event wait. A non-zero *completed, or a
  // transfer already finished, makes the wait zero.
  return context ? context->handleEvents(limit, completed) : LIBUSB_ERROR_INVALID_PARAM;
}

int libusb_handle_events_timeout(libusb_context* context, struct timeval* limit)
{
  // Waits until the limit, without a completion flag to stop early.
  return libusb_handle_events_timeout_completed(context, limit, nullptr);
}

int libusb_handle_events_completed(libusb_context* context, int* completed)
{
  // Waits with no limit until an event or a non-zero *completed.
  return libusb_handle_events_timeout_completed(context, nullptr, completed);
}

int libusb_handle_events(libusb_context* context)
{
  // Waits with no limit and no completion flag.
  return libusb_handle_events_timeout_completed(context, nullptr, nullptr);
}

void libusb_interrupt_event_handler(libusb_context* context)
{
  // Writes to the context's wake descriptor, so a thread blocked in event handling returns at
  // once.
  if ((context = contextOf(context)))
    context->interrupt();
}

int libusb_hotplug_register_callback(libusb_context* context, int events, int flags, int vendorId, int productId,
                                     int deviceClass, libusb_hotplug_callback_fn callback, void* userData,
                                     libusb_hotplug_callback_handle* handle)
{
  context = contextOf(context);
  if (!context)
    return LIBUSB_ERROR_INVALID_PARAM;
  // With LIBUSB_HOTPLUG_ENUMERATE, the callback runs for present devices inside this call, before
  // it returns.
  return context->registerHotplug(events, flags, vendorId, productId, deviceClass, callback, userData, handle);
}

void libusb_hotplug_deregister_callback(libusb_context* context, libusb_hotplug_callback_handle handle)
{
  // A handle that matches no registration is ignored.
  if ((context = contextOf(context)))
    context->deregisterHotplug(handle);
}
