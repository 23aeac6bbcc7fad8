/*
 * Parses the bytes of a USB configuration descriptor into libusb's nested config, interface,
 * alternate-setting and endpoint structures, which point into one another. makeConfigDescriptor
 * first fills plain vectors while walking the descriptors. link then copies each record into
 * arrays holding the pointers that libusb callers follow. The storage stays in a global map keyed
 * by the returned pointer, guarded by a mutex, until freeConfigDescriptor erases it and so
 * destroys everything the pointer reaches.
 */
#include "tools/libusb-sim-front/ConfigDescriptor.h"

#include "driver/Usb.h"

#include <map>
#include <memory>
#include <mutex>

namespace Kelo::SimFront {

namespace {

struct tEndpoint {
  libusb_endpoint_descriptor descriptor{};
  std::vector<uint8_t> extra;
};

struct tSetting {
  libusb_interface_descriptor descriptor{};
  std::vector<uint8_t> extra;
  std::vector<tEndpoint> endpoints;
};

// Alternate settings are grouped by bInterfaceNumber, so settings that share a number end up under
// one libusb_interface whatever their order in the bytes.
struct tInterface {
  int number = 0;
  std::vector<tSetting> settings;
};

// Everything one parsed configuration points into. Filled completely before any pointer into it
// is taken, and never changed afterwards.
struct tConfigStorage {
  libusb_config_descriptor config{};
  std::vector<uint8_t> extra;
  std::vector<tInterface> interfaces;
  std::vector<libusb_interface> interfaceRecords;
  std::vector<std::vector<libusb_interface_descriptor>> settingRecords; // one array per interface
  std::vector<std::vector<libusb_endpoint_descriptor>> endpointRecords; // one array per setting
};

std::mutex g_storageMutex;
std::map<const libusb_config_descriptor*, std::unique_ptr<tConfigStorage>> g_storage;

// Reads a little-endian 16-bit field. The caller must ensure that at + 1 lies within bytes.
uint16_t word(const std::vector<uint8_t>& bytes, size_t at)
{
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Gives the records their pointers into the storage.
void link(tConfigStorage& storage)
{
  storage.interfaceRecords.resize(storage.interfaces.size());
  storage.settingRecords.resize(storage.interfaces.size());
  for (size_t i = 0; i < storage.interfaces.size(); ++i) {
    auto& settings = storage.interfaces[i].settings;
    auto& records = storage.settingRecords[i];
    for (auto& setting : settings) {
      // Growing endpointRecords moves the inner vectors without copying them, so a buffer whose
      // data() an earlier setting keeps stays where it is.
      auto& endpoints = storage.endpointRecords.emplace_back();
      for (auto& endpoint : setting.endpoints) {
        endpoint.descriptor.extra = endpoint.extra.empty() ? nullptr : endpoint.extra.data();
        endpoint.descriptor.extra_length = static_cast<int>(endpoint.extra.size());
        // The record is copied after its extra pointer is set, so the array libusb sees carries
        // the pointer too.
        endpoints.push_back(endpoint.descriptor);
      }
      setting.descriptor.bNumEndpoints = static_cast<uint8_t>(endpoints.size());
      setting.descriptor.endpoint = endpoints.empty() ? nullptr : endpoints.data();
      setting.descriptor.extra = setting.extra.empty() ? nullptr : setting.extra.data();
      setting.descriptor.extra_length = static_cast<int>(setting.extra.size());
      records.push_back(setting.descriptor);
    }
    // This interface's settings are all pushed by now, so records will not reallocate under this
    // pointer.
    storage.interfaceRecords[i].altsetting = records.data();
    storage.interfaceRecords[i].num_altsetting = static_cast<int>(records.size());
  }
  storage.config.bNumInterfaces = static_cast<uint8_t>(storage.interfaces.size());
  storage.config.interface = storage.interfaceRecords.empty() ? nullptr : storage.interfaceRecords.data();
  storage.config.extra = storage.extra.empty() ? nullptr : storage.extra.data();
  storage.config.extra_length = static_cast<int>(storage.extra.size());
}

} // namespace

int makeConfigDescriptor(const std::vector<uint8_t>& bytes, libusb_config_descriptor** config)
{
  namespace Usb = Driver::Usb;
  // The input is rejected with LIBUSB_ERROR_IO unless it has a header of at least 9 bytes of
  // configuration type and a wTotalLength that covers the header and fits the given bytes. For
  // example, wTotalLength 34 with 32 bytes fails.
  if (bytes.size() < 9 || bytes[0] < 9 || bytes[1] != Usb::kConfigurationDescriptor || word(bytes, 2) > bytes.size() ||
      word(bytes, 2) < bytes[0])
    return LIBUSB_ERROR_IO;
  // Bytes past wTotalLength are ignored.
  const size_t total = word(bytes, 2);
  auto storage = std::make_unique<tConfigStorage>();
  libusb_config_descriptor& head = storage->config;
  head.bLength = bytes[0];
  head.bDescriptorType = bytes[1];
  head.wTotalLength = static_cast<uint16_t>(total);
  head.bConfigurationValue = bytes[5];
  head.iConfiguration = bytes[6];
  head.bmAttributes = bytes[7];
  head.MaxPower = bytes[8];

  // Class-specific descriptors go into the extra bytes of the record they follow.
  std::vector<uint8_t>* extra = &storage->extra;
  tSetting* setting = nullptr;
  for (size_t at = bytes[0]; at < total;) {
    const size_t length = bytes[at];
    // A length below 2 would stall the walk at 0 or leave no type byte. A descriptor running past
    // wTotalLength is refused as well.
    if (length < 2 || at + length > total)
      return LIBUSB_ERROR_IO;
    const uint8_t type = bytes[at + 1];
    // A short interface descriptor, or an endpoint before any interface, falls to the last branch
    // and becomes extra bytes of the preceding record.
    if (type == Usb::kInterfaceDescriptor && length >= 9) {
      const int number = bytes[at + 2];
      tInterface* interface = nullptr;
      for (auto& known : storage->interfaces)
        if (known.number == number)
          interface = &known;
      if (!interface) {
        interface = &storage->interfaces.emplace_back();
        interface->number = number;
      }
      // Each interface descriptor starts a new alternate setting. The endpoints and class-specific
      // descriptors after it belong to it until the next interface descriptor.
      setting = &interface->settings.emplace_back();
      auto& descriptor = setting->descriptor;
      descriptor.bLength = bytes[at];
      descriptor.bDescriptorType = type;
      descriptor.bInterfaceNumber = bytes[at + 2];
      descriptor.bAlternateSetting = bytes[at + 3];
      descriptor.bInterfaceClass = bytes[at + 5];
      descriptor.bInterfaceSubClass = bytes[at + 6];
      descriptor.bInterfaceProtocol = bytes[at + 7];
      descriptor.iInterface = bytes[at + 8];
      extra = &setting->extra;
    } else if (type == Usb::kEndpointDescriptor && length >= 7 && setting) {
      tEndpoint& endpoint = setting->endpoints.emplace_back();
      auto& descriptor = endpoint.descriptor;
      descriptor.bLength = bytes[at];
      descriptor.bDescriptorType = type;
      descriptor.bEndpointAddress = bytes[at + 2];
      descriptor.bmAttributes = bytes[at + 3];
      descriptor.wMaxPacketSize = word(bytes, at + 4);
      descriptor.bInterval = bytes[at + 6];
      // Only a 9-byte endpoint descriptor carries these two fields. A 7-byte one leaves them zero
      // from value-initialisation.
      if (length >= 9) {
        descriptor.bRefresh = bytes[at + 7];
        descriptor.bSynchAddress = bytes[at + 8];
      }
      extra = &endpoint.extra;
    } else {
      // For example, a class descriptor right after an interface descriptor lands in that
      // setting's extra, and one after an endpoint lands in the endpoint's extra.
      extra->insert(extra->end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    at += length;
  }
  // Pointers into `interfaces` are taken only now that it no longer grows.
  link(*storage);
  *config = &storage->config;
  // The lock is held only for the insertion, because the storage was built while no other thread
  // could see it.
  std::lock_guard lock(g_storageMutex);
  g_storage.emplace(*config, std::move(storage));
  return LIBUSB_SUCCESS;
}

void freeConfigDescriptor(libusb_config_descriptor* config)
{
  std::lock_guard lock(g_storageMutex);
  // Erasing destroys the storage and every pointer into it. A pointer the map does not hold is
  // ignored.
  g_storage.erase(config);
}

} // namespace Kelo::SimFront
