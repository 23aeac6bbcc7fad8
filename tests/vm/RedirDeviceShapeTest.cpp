// What the bridge announces over usbredir for the simulated unit's descriptors, and what it
// refuses to announce.

#include "tools/vtr-usbredir-bridge/RedirDeviceShape.h"
#include "tools/vtr-device-sim/DeviceDescriptors.h"

#include <gtest/gtest.h>

namespace Kelo::UsbredirBridge {
namespace {

using DeviceSim::UnitConfig;

// One expected endpoint: its address, its usbredir type, the interface it belongs to, its maximum
// packet size and its interval.
struct tEndpoint {
  uint8_t address;
  uint8_t type;
  uint8_t interface;
  uint16_t maxPacketSize;
  uint8_t interval;
};

struct tShapeCase {
  const char* name;
  bool dfuMode;
  uint16_t productId;
  std::vector<uint8_t> interfaceClasses; // by interface number
  std::vector<tEndpoint> endpoints;      // besides the default pipe
};

class RedirDeviceShapeTest : public ::testing::TestWithParam<tShapeCase> {};

TEST_P(RedirDeviceShapeTest, AnnouncesTheUnitsInterfacesAndEndpoints)
{
  const tShapeCase& expected = GetParam();
  UnitConfig unit;
  unit.model = 61;
  // The simulator builds the descriptors for the chosen mode, and connect must echo 0x0180 back as
  // the device version.
  const auto shape = describeDevice(DeviceSim::deviceDescriptor(unit, expected.dfuMode, 0x0180),
                                    DeviceSim::configurationDescriptor(unit, expected.dfuMode), usb_redir_speed_full);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->connect.vendor_id, 0xce1a);
  EXPECT_EQ(shape->connect.product_id, expected.productId);
  EXPECT_EQ(shape->connect.device_version_bcd, 0x0180);
  EXPECT_EQ(shape->connect.speed, usb_redir_speed_full);
  // Copied first: the protocol records are packed, the count sits at an odd offset.
  ASSERT_EQ(uint32_t{shape->interfaces.interface_count}, expected.interfaceClasses.size());
  for (size_t i = 0; i < expected.interfaceClasses.size(); ++i) {
    EXPECT_EQ(shape->interfaces.interface[i], i);
    EXPECT_EQ(shape->interfaces.interface_class[i], expected.interfaceClasses[i]);
  }
  // Each of the 32 slots that is not listed must stay invalid, and both directions of endpoint 0
  // must be control.
  std::vector<uint8_t> types(32, usb_redir_type_invalid);
  types[endpointSlot(0x00)] = types[endpointSlot(0x80)] = usb_redir_type_control;
  for (const auto& endpoint : expected.endpoints) {
    const uint8_t slot = endpointSlot(endpoint.address);
    types[slot] = endpoint.type;
    EXPECT_EQ(shape->endpoints.interface[slot], endpoint.interface);
    EXPECT_EQ(shape->endpoints.max_packet_size[slot], endpoint.maxPacketSize);
    EXPECT_EQ(shape->endpoints.interval[slot], endpoint.interval);
  }
  // Comparing the whole type array also catches endpoints that are announced but not listed in the
  // case.
  EXPECT_EQ(std::vector<uint8_t>(std::begin(shape->endpoints.type), std::end(shape->endpoints.type)), types);
  // The IN slot of the default pipe must report 64 as its packet size.
  EXPECT_EQ(shape->endpoints.max_packet_size[endpointSlot(0x80)], 64);
}

// The run-time unit has two interfaces and one interrupt IN endpoint on interface 0; in DFU mode
// only one interface is left, with no endpoint besides the default pipe.
INSTANTIATE_TEST_SUITE_P(
    Unit, RedirDeviceShapeTest,
    ::testing::Values(tShapeCase{"RunTime", false, 0x4c50, {0x03, 0xfe}, {{0x81, usb_redir_type_interrupt, 0, 8, 10}}},
                      tShapeCase{"DfuMode", true, 0x4c52, {0xfe}, {}}),
    [](const ::testing::TestParamInfo<tShapeCase>& info) { return std::string(info.param.name); });

// One malformed configuration: a byte offset in the run-time configuration and the value written
// there.
struct tBrokenCase {
  const char* name;
  size_t at; // byte of the run-time configuration to change
  uint8_t value;
};

class RedirDeviceShapeRefusalTest : public ::testing::TestWithParam<tBrokenCase> {};

TEST_P(RedirDeviceShapeRefusalTest, RefusesMalformedConfiguration)
{
  UnitConfig unit;
  auto configuration = DeviceSim::configurationDescriptor(unit, false);
  // Checks the offset first, so a shorter configuration fails the test instead of being written
  // past its end.
  ASSERT_LT(GetParam().at, configuration.size());
  // Under the standard layout, offset 2 is the low byte of the total length, 9 is the length byte
  // of the interface descriptor, 18 is that of the HID descriptor, and 29 is the endpoint address,
  // where 0x80 names endpoint 0 IN.
  configuration[GetParam().at] = GetParam().value;
  EXPECT_FALSE(describeDevice(DeviceSim::deviceDescriptor(unit, false, 0x0180), configuration, usb_redir_speed_full));
}

// Offsets in the run-time configuration: 9 configuration, 9 interface, 9 HID, 7 endpoint (at 27).
INSTANTIATE_TEST_SUITE_P(Unit, RedirDeviceShapeRefusalTest,
                         ::testing::Values(tBrokenCase{"TotalLengthDisagrees", 2, 0x10},
                                           tBrokenCase{"DescriptorOfLengthZero", 9, 0},
                                           tBrokenCase{"DescriptorPastTheEnd", 18, 0xF0},
                                           tBrokenCase{"EndpointZeroInTheConfiguration", 29, 0x80},
                                           tBrokenCase{"ShortInterfaceDescriptor", 9, 5}),
                         [](const ::testing::TestParamInfo<tBrokenCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(RedirDeviceShape, RefusesShortDeviceDescriptor)
{
  UnitConfig unit;
  auto device = DeviceSim::deviceDescriptor(unit, false, 0x0180);
  // Dropping the last byte leaves the device descriptor shorter than its fixed length, and
  // describeDevice must refuse it.
  device.pop_back();
  EXPECT_FALSE(describeDevice(device, DeviceSim::configurationDescriptor(unit, false), usb_redir_speed_full));
}

} // namespace
} // namespace Kelo::UsbredirBridge
