/*
 * Finds the maker's devices through libusb, serialises their descriptors again from libusb's
 * parsed copies, opens them through one claim per instance, locates them, and hands out watches.
 * listDevices, open and locate each take a device list from currentContext(), match entries by
 * instance string and free the list. m_mutex guards the claim map, the one-time hotplug
 * registration and the shared watch. The hotplug callback is registered on the first openWatch()
 * and signals m_watches, so every live watch hears each event.
 */
#include "driver/libusb/LibusbTransport.h"

#include "driver/ErrorCodes.h"
#include "driver/Usb.h"
#include "driver/VendorIds.h"
#include "driver/libusb/DfuTransferLimit.h"
#include "driver/libusb/LibusbClaim.h"
#include "driver/libusb/LibusbContext.h"
#include "driver/libusb/LibusbDevice.h"
#include "driver/libusb/LibusbErrors.h"
#include "driver/libusb/LibusbWatch.h"
#include "driver/libusb/UdevDaemon.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>

namespace Kelo::Driver {

namespace {

// open and locate reject any instance without this prefix before listing devices.
constexpr std::string_view kInstancePrefix = "libusb.";

std::string instanceOf(libusb_device* device)
{
  // Bus and address are bytes, so each takes at most three digits; bus 1, address 5 gives
  // "libusb.001-005", and the zero padding makes the string sort in listDevices follow numeric
  // order.
  char text[32];
  std::snprintf(text, sizeof text, "libusb.%03u-%03u", libusb_get_bus_number(device),
                libusb_get_device_address(device));
  return text;
}

// "1-2.3", as the kernel names the device under /sys/bus/usb/devices; empty for a root hub.
std::string portPathOf(libusb_device* device)
{
  uint8_t ports[7] = {};
  // A chain longer than the array makes libusb return a negative error, which, like a root hub's
  // zero, gives an empty path.
  const int depth = libusb_get_port_numbers(device, ports, int(sizeof ports));
  if (depth <= 0)
    return {};
  // Bus 1 with ports {2, 3} builds "1-" then "2", ".3": "1-2.3".
  std::string path = std::to_string(libusb_get_bus_number(device)) + "-";
  for (int i = 0; i < depth; ++i)
    path += (i > 0 ? "." : "") + std::to_string(ports[i]);
  return path;
}

tDeviceLocation locationOf(libusb_device* device)
{
  char node[32];
  // Bus 1, address 5 gives "/dev/bus/usb/001/005".
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                libusb_get_device_address(device));
  return {portPathOf(device), node};
}

void put16(std::vector<uint8_t>& bytes, uint16_t value)
{
  // Low byte first, the order USB descriptors store 16-bit fields in.
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void putExtra(std::vector<uint8_t>& bytes, const unsigned char* extra, int length)
{
  // A null or empty extra block appends nothing.
  if (extra && length > 0)
    bytes.insert(bytes.end(), extra, extra + length);
}

// USB 2.0 §9.6.1, from libusb's parsed copy.
std::vector<uint8_t> deviceDescriptorBytes(const libusb_device_descriptor& device)
{
  std::vector<uint8_t> bytes{Usb::kDeviceDescriptorLength, Usb::kDeviceDescriptor};
  put16(bytes, device.bcdUSB);
  bytes.insert(bytes.end(),
               {device.bDeviceClass, device.bDeviceSubClass, device.bDeviceProtocol, device.bMaxPacketSize0});
  put16(bytes, device.idVendor);
  put16(bytes, device.idProduct);
  put16(bytes, device.bcdDevice);
  bytes.insert(bytes.end(), {device.iManufacturer, device.iProduct, device.iSerialNumber, device.bNumConfigurations});
  return bytes;
}

// USB 2.0 §9.6.3. libusb keeps only its parsed copy of the configuration; written out again in
// descriptor order it gives the bytes the device sent, because libusb files every class-specific
// descriptor (the DFU functional descriptor among them) in the extra bytes of the record it
// followed.
std::vector<uint8_t> configurationBytes(const libusb_config_descriptor& config)
{
  // Bytes 2 and 3 hold wTotalLength, left zero here and filled in once every record has been
  // appended.
  std::vector<uint8_t> bytes{9,
                             Usb::kConfigurationDescriptor,
                             0,
                             0,
                             config.bNumInterfaces,
                             config.bConfigurationValue,
                             config.iConfiguration,
                             config.bmAttributes,
                             config.MaxPower};
  putExtra(bytes, config.extra, config.extra_length);
  for (int i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& interface = config.interface[i];
    for (int a = 0; a < interface.num_altsetting; ++a) {
      const libusb_interface_descriptor& setting = interface.altsetting[a];
      bytes.insert(bytes.end(), {9, Usb::kInterfaceDescriptor, setting.bInterfaceNumber, setting.bAlternateSetting,
                                 setting.bNumEndpoints, setting.bInterfaceClass, setting.bInterfaceSubClass,
                                 setting.bInterfaceProtocol, setting.iInterface});
      putExtra(bytes, setting.extra, setting.extra_length);
      for (int e = 0; e < setting.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
        // Only lengths 7 and 9 are written; a bLength of 9 or more adds bRefresh and
        // bSynchAddress.
        const uint8_t length = endpoint.bLength >= 9 ? 9 : 7; // audio endpoints carry two more bytes
        bytes.insert(bytes.end(), {length, Usb::kEndpointDescriptor, endpoint.bEndpointAddress, endpoint.bmAttributes});
        put16(bytes, endpoint.wMaxPacketSize);
        bytes.push_back(endpoint.bInterval);
        if (length == 9)
          bytes.insert(bytes.end(), {endpoint.bRefresh, endpoint.bSynchAddress});
        putExtra(bytes, endpoint.extra, endpoint.extra_length);
      }
    }
  }
  // A total of 0x012C bytes stores 0x2C then 0x01.
  bytes[2] = static_cast<uint8_t>(bytes.size());
  bytes[3] = static_cast<uint8_t>(bytes.size() >> 8);
  return bytes;
}

// Runs on the context's event thread; the device is not examined, and each matching arrival or
// departure adds one to every watch's event counter.
int LIBUSB_CALL hotplugArrivedOrLeft(libusb_context*, libusb_device*, libusb_hotplug_event, void* watches)
{
  static_cast<LibusbWatchList*>(watches)->announce();
  return 0; // stay registered
}

} // namespace

// m_context may be null; every public method checks it before use.
LibusbTransport::LibusbTransport() : m_context(LibusbContext::create()), m_watches(std::make_shared<LibusbWatchList>())
{
}

LibusbTransport::~LibusbTransport()
{
  // The shared watch leaves m_watches first; the callback, whose user data is that list, is
  // deregistered while the list and context still exist. m_hotplugRegistered is only set when
  // m_context is non-null.
  m_shared.reset();
  if (m_hotplugRegistered)
    libusb_hotplug_deregister_callback(m_context->get(), m_hotplugHandle);
}

std::shared_ptr<LibusbContext> LibusbTransport::currentContext() const
{
  if (!m_context || udevDaemonRunning())
    return m_context;
  // A new context on each call while udevd is absent; it lives as long as the devices and claims
  // made in it hold it. If it cannot start, the transport's own context is used.
  auto fresh = LibusbContext::create();
  return fresh ? fresh : m_context;
}

std::vector<tTransportDeviceEntry> LibusbTransport::listDevices()
{
  const auto context = currentContext();
  if (!context)
    return {};
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context->get(), &list);
  // A negative count is a libusb error; the list was not filled, so nothing is freed.
  if (count < 0)
    return {};
  std::vector<tTransportDeviceEntry> devices;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS || descriptor.idVendor != kVendorId)
      continue;
    libusb_config_descriptor* config = nullptr;
    // The active configuration is preferred; failing that, configuration index 0; a device with
    // neither readable is left out.
    if (libusb_get_active_config_descriptor(list[i], &config) != LIBUSB_SUCCESS &&
        libusb_get_config_descriptor(list[i], 0, &config) != LIBUSB_SUCCESS)
      continue;
    tTransportDeviceEntry entry;
    entry.instance = instanceOf(list[i]);
    entry.location = locationOf(list[i]);
    entry.deviceDescriptor = deviceDescriptorBytes(descriptor);
    entry.configurationDescriptor = configurationBytes(*config);
    libusb_free_config_descriptor(config);
    // The cap edits the serialised bytes, so the libusb copy is already freed.
    capDfuTransferSize(entry.configurationDescriptor);
    devices.push_back(std::move(entry));
  }
  // The 1 drops the list's reference on each device.
  libusb_free_device_list(list, 1);
  // Sorting by instance gives the same order on every call whatever order libusb returns.
  std::sort(devices.begin(), devices.end(),
            [](const tTransportDeviceEntry& a, const tTransportDeviceEntry& b) { return a.instance < b.instance; });
  return devices;
}

std::unique_ptr<ITransportDevice> LibusbTransport::open(std::string_view instance, uint32_t& error)
{
  // Stays file-not-found for a bad prefix, a failed list or an absent device; LibusbClaim::open
  // sets its own code.
  error = kErrorFileNotFound;
  if (!m_context || instance.substr(0, kInstancePrefix.size()) != kInstancePrefix)
    return nullptr;
  // Held while opening, so two threads opening one device share one claim.
  std::lock_guard lock(m_mutex);
  const std::string key(instance);
  // operator[] inserts an empty entry for a new key, and lock() gives null for it or an expired
  // one; such entries are swept below. A live claim keeps the context its handle was opened in
  // rather than currentContext().
  if (auto claim = m_claims[key].lock()) {
    error = kErrorSuccess;
    auto context = claim->context();
    return std::make_unique<LibusbDevice>(std::move(context), std::move(claim));
  }
  // Never null here: m_context is non-null, and currentContext() falls back to it.
  const auto context = currentContext();
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context->get(), &list);
  if (count < 0)
    return nullptr;
  std::shared_ptr<LibusbClaim> claim;
  for (ssize_t i = 0; i < count; ++i)
    if (instanceOf(list[i]) == instance) {
      claim = LibusbClaim::open(context, list[i], error);
      break;
    }
  libusb_free_device_list(list, 1);
  // Also removes the empty entry just inserted when no claim results.
  std::erase_if(m_claims, [](const auto& entry) { return entry.second.expired(); });
  if (!claim)
    return nullptr;
  // Held weakly, so the claim ends with the last LibusbDevice over it.
  m_claims[key] = claim;
  return std::make_unique<LibusbDevice>(context, std::move(claim));
}

tDeviceLocation LibusbTransport::locate(std::string_view instance)
{
  const auto context = currentContext();
  if (!context || instance.substr(0, kInstancePrefix.size()) != kInstancePrefix)
    return {};
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context->get(), &list);
  if (count < 0)
    return {};
  tDeviceLocation location;
  for (ssize_t i = 0; i < count; ++i)
    if (instanceOf(list[i]) == instance) {
      location = locationOf(list[i]);
      break;
    }
  libusb_free_device_list(list, 1);
  return location;
}

std::unique_ptr<ITransportWatch> LibusbTransport::openWatch()
{
  if (!m_context)
    return nullptr;
  {
    std::lock_guard lock(m_mutex);
    // Tried once per transport, whether registration succeeds, fails or hotplug is unsupported.
    // Matches the vendor id with any product and class; events arrive only while the event thread
    // runs, hence startEvents().
    if (!m_hotplugTried && libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
      libusb_hotplug_callback_handle handle = 0;
      m_hotplugRegistered =
          libusb_hotplug_register_callback(m_context->get(),
                                           LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0,
                                           kVendorId, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                           &hotplugArrivedOrLeft, m_watches.get(), &handle) == LIBUSB_SUCCESS;
      m_hotplugHandle = handle;
      if (m_hotplugRegistered)
        m_context->startEvents();
    }
    m_hotplugTried = true;
  }
  // A watch is made even without hotplug; then only its udev monitor, if any, signals it.
  return LibusbWatch::create(m_watches);
}

int LibusbTransport::notificationFd()
{
  if (!m_context)
    return -1;
  std::unique_lock lock(m_mutex);
  if (!m_shared) {
    // openWatch() takes m_mutex itself, so it is released around the call; another thread may have
    // set m_shared meanwhile, and then this watch is discarded.
    lock.unlock();
    auto watch = openWatch();
    lock.lock();
    if (!m_shared)
      m_shared = std::move(watch);
  }
  // -1 when LibusbWatch::create could not make its descriptors.
  return m_shared ? m_shared->fd() : -1;
}

void LibusbTransport::drainNotifications()
{
  // Locked so draining does not race with notificationFd() setting m_shared.
  std::lock_guard lock(m_mutex);
  if (m_shared)
    m_shared->drain();
}

} // namespace Kelo::Driver
