#pragma once
// The fixed table of USB products the library knows, and the look-up of a product's interface
// filter by product id and filter kind. Read-only after static initialisation, so any thread may
// use it.

#include "bridge2/USBDeviceFilter.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Kelo::Bridge2 {

struct DeviceCatalogEntry {
  std::vector<const char*> names;              // display name, then short codes
  std::vector<const USBDeviceFilter*> filters; // never empty for an entry with a product id
  uint16_t productId = 0;                      // run-time product id; 0 for the catch-all entries
  // Product properties kept as opaque values: nothing in this system reads them.
  uint8_t mask = 0;
  uint8_t flags = 0;
  const char* reportLayout = nullptr;
  struct {
    uint32_t first = 0;
    uint16_t second = 0;
  } propertiesA;
  struct {
    uint16_t first = 0;
    uint8_t second = 0;
    uint16_t third = 0;
    uint16_t fourth = 0;
    uint8_t fifth = 0;
  } propertiesB;
};

// The catalogue, in its fixed order: four catch-all entries, then the maker's products.
const std::vector<DeviceCatalogEntry>& deviceCatalog();

// The GUID key of the kind-4 filters of the Vantor entries: the maker's DFU interface class.
inline constexpr std::string_view kVantorGuidKey = "{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9}";

// The filter of a product with that vendor and product id: kind 0 gives the entry's first filter,
// another kind the entry's first filter of that kind. Null when either id is 0 or nothing fits.
const USBDeviceFilter* findDeviceFilter(uint16_t vendorId, uint16_t productId, uint32_t kind);
// The same without the vendor test.
const USBDeviceFilter* findDeviceFilter(uint16_t productId, uint32_t kind);

} // namespace Kelo::Bridge2
