/*
 * Builds the catalogue once, from constant filter records: four catch-all entries with product id
 * 0, then one entry per Vantor model with its HID, DFU and GUID-key filters. Entries hold pointers
 * to these filters, so the filters are namespace-scope constants that outlive every entry.
 * Look-ups walk the catalogue in order, skip entries whose product id differs or that the caller's
 * test rejects, and return the first filter of the asked kind.
 */
#include "bridge2/DeviceCatalog.h"

#include "bridge2/InterfaceKeys.h"
#include "driver/VendorIds.h"

namespace Kelo::Bridge2 {

namespace {

using Driver::kVendorId;

constexpr std::string_view kUsbClassName = "IOUSBDevice";
constexpr std::string_view kHidClassName = "IOHIDDevice";

// Filters are constant-initialised, so they exist before any catalogue entry points at them.
constexpr USBDeviceFilter usbFilter{eFilterKindUsb, 0, 0, kUsbGuidMagic, kUsbClassName};
// The catch-all filters differ only in kind and vendor: vendor 0 here, the maker's vendor id in
// the next two.
constexpr USBDeviceFilter hidFilter{eFilterKindHid, 0, 0, kHidGuidMagic, kHidClassName};
constexpr USBDeviceFilter keloUsbFilter{eFilterKindUsb, kVendorId, 0, kUsbGuidMagic, kUsbClassName};
constexpr USBDeviceFilter keloHidFilter{eFilterKindHid, kVendorId, 0, kHidGuidMagic, kHidClassName};

// One model's three filters, held together so its entry can point at each; the entry lists them in
// this order.
struct tVantorFilters {
  USBDeviceFilter hid;
  USBDeviceFilter dfu;
  USBDeviceFilter guidKey;
};

// A model's filters differ from another's only in product id; the DFU filter pairs the maker's DFU
// key with the USB class name.
constexpr tVantorFilters vantorFilters(uint16_t productId)
{
  return {
      {eFilterKindHid, kVendorId, productId, kHidGuidMagic, kHidClassName},
      {eFilterKindDfu, kVendorId, productId, kKeloDfuGuidMagic, kUsbClassName},
      {eFilterKindGuidKey, kVendorId, productId, kVantorGuidKey, kUsbClassName},
  };
}

// Named constants rather than temporaries, because the entries keep their members' addresses.
constexpr tVantorFilters vantor49Filters = vantorFilters(Driver::kVantor49ProductId);
constexpr tVantorFilters vantor61Filters = vantorFilters(Driver::kVantor61ProductId);
constexpr tVantorFilters vantor88Filters = vantorFilters(Driver::kVantor88ProductId);

// The three models differ only in the item after "O-82".
constexpr const char* kVantor49Layout =
    "I-1 b28 n2 I-2 b8 WC b10 I-3 b8 W3 W2 B1 I-AA W19 O-80 B2A O-81 B1E O-82 B31 O-A0 BE O-A1 BC8 W1 B1 O-A2 B2C "
    "O-A3 B90 O-A4 B80 O-AF B2 O-F3 B1 O-F4 B20 F-D0 D1 B1C F-D8 D2 W4 B10 F-D9 B20 F-F8 W2 B6 ";
constexpr const char* kVantor61Layout =
    "I-1 b28 n2 I-2 b8 WC b10 I-3 b8 W3 W2 B1 I-AA W19 O-80 B2A O-81 B1E O-82 B3D O-A0 BE O-A1 BC8 W1 B1 O-A2 B2C "
    "O-A3 B90 O-A4 B80 O-AF B2 O-F3 B1 O-F4 B20 F-D0 D1 B1C F-D8 D2 W4 B10 F-D9 B20 F-F8 W2 B6 ";
constexpr const char* kVantor88Layout =
    "I-1 b28 n2 I-2 b8 WC b10 I-3 b8 W3 W2 B1 I-AA W19 O-80 B2A O-81 B1E O-82 B58 O-A0 BE O-A1 BC8 W1 B1 O-A2 B2C "
    "O-A3 B90 O-A4 B80 O-AF B2 O-F3 B1 O-F4 B20 F-D0 D1 B1C F-D8 D2 W4 B10 F-D9 B20 F-F8 W2 B6 ";

// A one-filter entry whose product id stays 0, so findFilter never returns its filter.
DeviceCatalogEntry catchAll(const char* name, const char* code, const USBDeviceFilter& filter)
{
  DeviceCatalogEntry entry;
  entry.names = {name, code};
  entry.filters = {&filter};
  return entry;
}

DeviceCatalogEntry vantor(const char* name, const char* code, uint16_t productId, const tVantorFilters& filters,
                          const char* layout)
{
  DeviceCatalogEntry entry;
  entry.names = {name, code};
  // The HID filter comes first, so a USB-kind look-up of a Vantor returns the HID filter.
  entry.filters = {&filters.hid, &filters.dfu, &filters.guidKey};
  entry.productId = productId;
  entry.mask = 0;
  entry.flags = 6;
  entry.reportLayout = layout;
  entry.propertiesA = {0xFF, 0};
  entry.propertiesB = {0, 0xFF, 0, 0, 0};
  return entry;
}

// A product id of 0 returns null at once, which keeps the catch-all entries out. The first entry
// with that id, some filters and the caller's approval is searched; an entry with no filter of the
// kind passes the search on to later entries. Example: Vantor 61's id with the DFU kind yields the
// second filter of the Vantor 61 entry.
template <typename Accept> const USBDeviceFilter* findFilter(uint16_t productId, uint32_t kind, Accept accept)
{
  if (productId == 0)
    return nullptr;
  for (const auto& entry : deviceCatalog()) {
    if (entry.productId != productId || entry.filters.empty() || !accept(entry))
      continue;
    if (kind == eFilterKindUsb)
      return entry.filters.front();
    for (const USBDeviceFilter* filter : entry.filters)
      if (filter->kind == kind)
        return filter;
  }
  return nullptr;
}

} // namespace

// A function-local static, built once on the first call with the language's guarded
// initialisation, then only read.
const std::vector<DeviceCatalogEntry>& deviceCatalog()
{
  // The maker's other products are not carried: only the Vantor family is ever looked up.
  static const std::vector<DeviceCatalogEntry> catalog{
      catchAll("USB Devices", "USB", usbFilter),
      catchAll("HID Devices", "HID", hidFilter),
      catchAll("Kelo USB Devices", "KeloUSB", keloUsbFilter),
      catchAll("Kelo HID Devices", "KeloHID", keloHidFilter),
      vantor("Vantor 49", "vtrs-49", Driver::kVantor49ProductId, vantor49Filters, kVantor49Layout),
      vantor("Vantor 61", "vtrs-61", Driver::kVantor61ProductId, vantor61Filters, kVantor61Layout),
      vantor("Vantor 88", "vtrs-88", Driver::kVantor88ProductId, vantor88Filters, kVantor88Layout),
  };
  return catalog;
}

const USBDeviceFilter* findDeviceFilter(uint16_t vendorId, uint16_t productId, uint32_t kind)
{
  if (vendorId == 0)
    return nullptr;
  // Only the entry's first filter is checked for the vendor.
  return findFilter(productId, kind, [vendorId](const DeviceCatalogEntry& entry) {
    return entry.filters.front()->vendorId == vendorId;
  });
}

// Accepts every entry, so only product id and kind decide.
const USBDeviceFilter* findDeviceFilter(uint16_t productId, uint32_t kind)
{
  return findFilter(productId, kind, [](const DeviceCatalogEntry&) { return true; });
}

} // namespace Kelo::Bridge2
