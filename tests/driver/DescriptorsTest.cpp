// Parsing of what devices send, and the device interface paths built from it.

#include "driver/Descriptors.h"
#include "driver/DevicePath.h"
#include "driver/Dfu.h"
#include "driver/InterfaceClass.h"
#include "driver/InterfaceRegistry.h"
#include "driver/VendorIds.h"
#include "tools/vtr-device-sim/DeviceDescriptors.h"

#include <gtest/gtest.h>

namespace Kelo::Driver {
namespace {

// The same unit in run-time and in DFU mode: DFU mode shows a product id 2 above the run-time one
// and a single interface, the DFU one, as number 0; run-time mode has two interfaces, with DFU as
// number 1.
TEST(Descriptors, SimulatedControllerDescriptorsParseInBothModes)
{
  DeviceSim::UnitConfig unit;
  unit.model = 88;
  unit.dfu.transferSize = 2048;
  unit.dfu.manifestationTolerant = true;
  for (bool dfuMode : {false, true}) {
    const auto device = parseDeviceDescriptor(DeviceSim::deviceDescriptor(unit, dfuMode, 0x0186));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->vendorId, kVendorId);
    EXPECT_EQ(device->productId, dfuMode ? kVantor88ProductId + 2 : kVantor88ProductId);
    EXPECT_EQ(device->bcdDevice, 0x0186);
    const auto interfaces = parseConfiguration(DeviceSim::configurationDescriptor(unit, dfuMode));
    ASSERT_TRUE(interfaces);
    EXPECT_EQ(interfaces->size(), dfuMode ? 1u : 2u);
    const auto dfu = findDfuInterface(*interfaces);
    ASSERT_TRUE(dfu);
    EXPECT_EQ(dfu->number, dfuMode ? 0 : 1);
    EXPECT_EQ(dfu->interfaceProtocol, dfuMode ? Dfu::kProtocolDfuMode : Dfu::kProtocolRunTime);
    EXPECT_EQ(dfu->dfu->transferSize, 2048);
    // 0x04 is the manifestation-tolerant bit set above; the other two bits are always present
    // here.
    EXPECT_EQ(dfu->dfu->attributes, 0x01 | 0x04 | 0x08);
    EXPECT_EQ(dfu->dfu->dfuVersion, 0x0110);
  }
}

TEST(Descriptors, MalformedConfigurationsAreRejected)
{
  DeviceSim::UnitConfig unit;
  const auto good = DeviceSim::configurationDescriptor(unit, false);
  struct tCase {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<tCase> cases;
  auto truncated = good;
  truncated.resize(good.size() - 3);
  cases.push_back({"shorter than wTotalLength", truncated});
  auto zeroLength = good;
  // Index 9 is the bLength of the first descriptor after the 9-byte configuration header; 0 would
  // make the parser stand still.
  zeroLength[9] = 0;
  cases.push_back({"descriptor of length 0", zeroLength});
  auto overrun = good;
  // The byte 9 from the end is taken as a descriptor's bLength; 200 runs far past the bytes that
  // remain.
  overrun[good.size() - 9] = 200;
  cases.push_back({"descriptor running past the end", overrun});
  // An interface descriptor (type 4) alone, with no configuration descriptor (type 2) before it.
  cases.push_back({"no configuration header", {9, 4, 0, 0, 0, 0, 0, 0, 0}});
  cases.push_back({"empty", {}});
  for (const auto& c : cases)
    EXPECT_FALSE(parseConfiguration(c.bytes)) << c.name;

  // 17 bytes are one short of a device descriptor's 18.
  EXPECT_FALSE(parseDeviceDescriptor(std::vector<uint8_t>(17, 18)));
  auto wrongType = DeviceSim::deviceDescriptor(unit, false, 0);
  // Type 2 in place of the device type 1.
  wrongType[1] = 2;
  EXPECT_FALSE(parseDeviceDescriptor(wrongType));
}

TEST(Descriptors, StringDescriptors)
{
  // bLength 200 holds 99 UTF-16 units.
  std::vector<uint8_t> long200(258, 0);
  // 258 bytes arrive, but bLength 200 limits the parse to (200 - 2) / 2 = 99 units.
  long200[0] = 200;
  long200[1] = 3;
  for (size_t at = 2; at < 258; at += 2)
    long200[at] = 'a';
  EXPECT_EQ(parseStringDescriptor(long200)->size(), 99u);
  // An odd bLength ignores the half unit; a lone surrogate is skipped; U+00E9 and U+1F600 convert.
  EXPECT_EQ(*parseStringDescriptor(std::vector<uint8_t>{7, 3, 'V', 0, 'T', 0, 'R'}), "VT");
  EXPECT_EQ(*parseStringDescriptor(std::vector<uint8_t>{8, 3, 'a', 0, 0x00, 0xD8, 'b', 0}), "ab");
  EXPECT_EQ(*parseStringDescriptor(std::vector<uint8_t>{10, 3, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, '!', 0}),
            "\xC3\xA9\xF0\x9F\x98\x80!");
  // bLength beyond what arrived reads only what arrived.
  EXPECT_EQ(*parseStringDescriptor(std::vector<uint8_t>{40, 3, 'x', 0}), "x");
  // Type 2 is not a string descriptor.
  EXPECT_FALSE(parseStringDescriptor(std::vector<uint8_t>{4, 2, 'x', 0}));
  // One byte holds no full header.
  EXPECT_FALSE(parseStringDescriptor(std::vector<uint8_t>{1}));
}

TEST(DevicePath, BuildsAndParsesPathsWithoutRegardToCase)
{
  // The built path is lower case throughout; parsing its upper-cased form gives back the
  // lower-cased instance and the class.
  const std::string path = makeDevicePath(0xCE1A, 0x4C52, 0x0187, "sim.VTR61-0001.12-0-2", eInterfaceClass::eKeloDfu);
  EXPECT_EQ(path, "\\\\?\\usb#vid_ce1a&pid_4c52&rev_0187#sim.vtr61-0001.12-0-2#{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9}");
  std::string upper = path;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto parts = parseDevicePath(upper);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->instance, "sim.vtr61-0001.12-0-2");
  EXPECT_EQ(classFromGuid(parts->classGuid), eInterfaceClass::eKeloDfu);

  // Refused: empty, cut off after the vendor, an empty instance, a GUID too short, and a path of
  // another form.
  for (const char* bad : {"", "\\\\?\\usb#vid_ce1a", "\\\\?\\usb#vid_ce1a##{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9}",
                          "\\\\?\\usb#vid_ce1a#x#{6e2b41c7-0f53-4d7a-9b28}", "/dev/bus/usb/001/002"})
    EXPECT_FALSE(parseDevicePath(bad)) << bad;
}

TEST(InterfaceClass, KeysAndGuids)
{
  struct tCase {
    const char* key;
    std::optional<eInterfaceClass> expected;
  };
  // Keys are class names, with or without the suffix, or braced GUIDs in any case; a GUID one
  // digit short, unbraced, or with a non-hex digit, an all-zero GUID and an unknown name all give
  // nullopt.
  const tCase cases[] = {
      {"usb-guid-magic", eInterfaceClass::eUsbDevice},
      {"hid-guid-magic", eInterfaceClass::eHid},
      {"kelodfu-guid-magic", eInterfaceClass::eKeloDfu},
      {"keloiap-guid-magic", eInterfaceClass::eKeloIap},
      {"kelobd-guid-magic", eInterfaceClass::eKeloBd},
      {"kelobd", eInterfaceClass::eKeloBd},
      {"{A5DCBF10-6530-11D2-901F-00C04FB951ED}", eInterfaceClass::eUsbDevice},
      {"{4d1e55b2-f16f-11cf-88cb-001111000030}", eInterfaceClass::eHid},
      {"{00000000-0000-0000-0000-000000000000}", std::nullopt},
      {"{4d1e55b2-f16f-11cf-88cb-00111100003}", std::nullopt},
      {"4d1e55b2-f16f-11cf-88cb-001111000030", std::nullopt},
      {"{4d1e55b2-f16f-11cf-88cb-00111100003g}", std::nullopt},
      {"other-guid-magic", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classFromKey(c.key), c.expected) << c.key;
  // Every class GUID survives a round trip through its text form.
  for (eInterfaceClass interfaceClass : kAllInterfaceClasses)
    EXPECT_EQ(parseGuid(guidText(classGuid(interfaceClass))), classGuid(interfaceClass));
}

TEST(InterfaceRegistry, ClassesFollowTheDescriptors)
{
  DeviceSim::UnitConfig unit;
  // Builds an entry from the simulated descriptors, writes vendor into bytes 8 and 9 (idVendor,
  // low byte first) and lists the classes of its interfaces.
  auto classes = [&](bool dfuMode, uint16_t vendor) {
    tTransportDeviceEntry entry{"sim.x",
                                DeviceSim::deviceDescriptor(unit, dfuMode, 0x0180),
                                DeviceSim::configurationDescriptor(unit, dfuMode),
                                {}};
    entry.deviceDescriptor[8] = static_cast<uint8_t>(vendor);
    entry.deviceDescriptor[9] = static_cast<uint8_t>(vendor >> 8);
    std::vector<eInterfaceClass> result;
    for (const auto& interface : interfacesOf(entry, "sim"))
      result.push_back(interface.interfaceClass);
    return result;
  };
  using enum eInterfaceClass;
  // Run-time mode adds HID and IAP; DFU mode has the BD class instead.
  EXPECT_EQ(classes(false, kVendorId), (std::vector{eUsbDevice, eHid, eKeloDfu, eKeloIap}));
  EXPECT_EQ(classes(true, kVendorId), (std::vector{eUsbDevice, eKeloDfu, eKeloBd}));
  // Another vendor's device is no device of the maker's classes.
  EXPECT_EQ(classes(false, 0x1234), (std::vector{eUsbDevice, eHid}));
}

} // namespace
} // namespace Kelo::Driver
