// The catalogue's contents and both filter look-ups.

#include "bridge2/DeviceCatalog.h"
#include "bridge2/InterfaceKeys.h"
#include "driver/InterfaceClass.h"
#include "driver/VendorIds.h"

#include <gtest/gtest.h>

#include <string>

namespace Kelo::Bridge2 {
namespace {

using Driver::kVantor49ProductId;
using Driver::kVantor61ProductId;
using Driver::kVantor88ProductId;
using Driver::kVendorId;

// Entry order is fixed: four catch-all entries, then the three models. Other tests reach the 61-
// and 88-key models as indexes 5 and 6.
TEST(DeviceCatalog, HoldsTheCatchAllEntriesThenTheVantorModels)
{
  const auto& catalog = deviceCatalog();
  ASSERT_EQ(catalog.size(), 7u);
  // Parallel to codes below: each entry carries its display name first, then its code.
  const char* const names[] = {"USB Devices", "HID Devices", "Kelo USB Devices", "Kelo HID Devices",
                               "Vantor 49",   "Vantor 61",   "Vantor 88"};
  const char* const codes[] = {"USB", "HID", "KeloUSB", "KeloHID", "vtrs-49", "vtrs-61", "vtrs-88"};
  for (size_t i = 0; i < catalog.size(); ++i) {
    ASSERT_EQ(catalog[i].names.size(), 2u);
    EXPECT_STREQ(catalog[i].names[0], names[i]);
    EXPECT_STREQ(catalog[i].names[1], codes[i]);
    EXPECT_FALSE(catalog[i].filters.empty());
  }

  // The expected filter record of one catch-all entry; the product id is 0 in all four.
  struct tCatchAll {
    uint32_t kind;
    uint16_t vendorId;
    const char* key;
    const char* className;
  };
  // The first two rows leave the vendor at 0, and the last two restrict it to the maker's vendor
  // id.
  const tCatchAll catchAll[] = {{0, 0, "usb-guid-magic", "IOUSBDevice"},
                                {2, 0, "hid-guid-magic", "IOHIDDevice"},
                                {0, kVendorId, "usb-guid-magic", "IOUSBDevice"},
                                {2, kVendorId, "hid-guid-magic", "IOHIDDevice"}};
  for (size_t i = 0; i < 4; ++i) {
    const auto& entry = catalog[i];
    EXPECT_EQ(entry.productId, 0);
    EXPECT_EQ(entry.reportLayout, nullptr);
    ASSERT_EQ(entry.filters.size(), 1u);
    // Compared by value; the brace order is kind, vendor, product, interface key, class name.
    EXPECT_EQ(*entry.filters[0],
              (USBDeviceFilter{catchAll[i].kind, catchAll[i].vendorId, 0, catchAll[i].key, catchAll[i].className}));
  }

  const uint16_t productIds[] = {kVantor49ProductId, kVantor61ProductId, kVantor88ProductId};
  // The one item per model that the layout must contain, found at offset 68 in each.
  const char* const layoutItems[] = {"O-82 B31 O-A0", "O-82 B3D O-A0", "O-82 B58 O-A0"};
  for (size_t model = 0; model < 3; ++model) {
    const auto& entry = catalog[4 + model];
    const uint16_t pid = productIds[model];
    EXPECT_EQ(entry.productId, pid);
    EXPECT_EQ(entry.mask, 0);
    EXPECT_EQ(entry.flags, 6);
    EXPECT_EQ(entry.propertiesA.first, 0xFFu);
    EXPECT_EQ(entry.propertiesB.second, 0xFF);
    // Each model has three filters, of kinds 2, 3 and 4, all tied to the model's product id.
    ASSERT_EQ(entry.filters.size(), 3u);
    EXPECT_EQ(*entry.filters[0], (USBDeviceFilter{2, kVendorId, pid, "hid-guid-magic", "IOHIDDevice"}));
    EXPECT_EQ(*entry.filters[1], (USBDeviceFilter{3, kVendorId, pid, "kelodfu-guid-magic", "IOUSBDevice"}));
    EXPECT_EQ(*entry.filters[2], (USBDeviceFilter{4, kVendorId, pid, kVantorGuidKey, "IOUSBDevice"}));
    const std::string layout = entry.reportLayout;
    // Every model's layout has the same length and ends in a space.
    EXPECT_EQ(layout.size(), 199u);
    EXPECT_EQ(layout.find(layoutItems[model]), 68u) << layout;
    EXPECT_EQ(layout.back(), ' ');
  }
  // No two entries share a filter record.
  for (size_t a = 0; a < catalog.size(); ++a)
    for (size_t b = a + 1; b < catalog.size(); ++b)
      for (const auto* filter : catalog[a].filters)
        for (const auto* other : catalog[b].filters)
          EXPECT_NE(filter, other);
}

// The model filter of kind 4 on the 61-key entry names its class by kVantorGuidKey, and that key
// converts to the maker's DFU class GUID.
TEST(DeviceCatalog, GuidKeyNamesTheMakersDfuClass)
{
  GUID guid;
  ASSERT_TRUE(interfaceClassGuid(*deviceCatalog()[5].filters[2], guid));
  EXPECT_EQ(guid, Driver::classGuid(Driver::eInterfaceClass::eKeloDfu));
}

// Covers both overloads of findDeviceFilter: one with a vendor id and one without.
TEST(DeviceCatalog, FindsFiltersByProductAndKind)
{
  const auto& vantor61 = deviceCatalog()[5];
  const auto& vantor88 = deviceCatalog()[6];
  struct tCase {
    const char* name;
    uint16_t vendorId; // 0: the look-up without a vendor id
    uint16_t productId;
    uint32_t kind;
    const USBDeviceFilter* expected;
  };
  // The DFU-mode product id is not a catalogue id, so it finds nothing. Kind 0 returns the entry's
  // first filter, whatever that filter's kind.
  const tCase cases[] = {
      {"DFU filter of the 61-key model", kVendorId, kVantor61ProductId, 3, vantor61.filters[1]},
      {"same without the vendor", 0, kVantor61ProductId, 3, vantor61.filters[1]},
      {"DFU-mode id is not a catalogue id", kVendorId, Driver::dfuModeProductId(kVantor61ProductId), 3, nullptr},
      {"DFU-mode id without the vendor", 0, Driver::dfuModeProductId(kVantor61ProductId), 3, nullptr},
      {"kind 0 gives the first filter", kVendorId, kVantor61ProductId, 0, vantor61.filters[0]},
      {"kind 4", 0, kVantor88ProductId, 4, vantor88.filters[2]},
      {"another vendor", 0x1234, kVantor61ProductId, 3, nullptr},
      {"product id 0 with the vendor", kVendorId, 0, 0, nullptr},
      {"product id 0 without it", 0, 0, 0, nullptr},
      {"a kind the entry lacks", kVendorId, kVantor61ProductId, 1, nullptr},
      {"unknown product", kVendorId, 0x4C70, 3, nullptr},
  };
  for (const auto& c : cases) {
    // A vendor id of 0 selects the two-argument overload, so 0 is never passed as a vendor.
    const USBDeviceFilter* found =
        c.vendorId ? findDeviceFilter(c.vendorId, c.productId, c.kind) : findDeviceFilter(c.productId, c.kind);
    // Compared as pointers: the look-up must return the catalogue's own record, not a copy.
    EXPECT_EQ(found, c.expected) << c.name;
  }
}

} // namespace
} // namespace Kelo::Bridge2
