// Device records: the path parser, fixed strings and the lower-case handle.

#include "bridge2/USBDeviceFilter.h"
#include "bridge2/USBDeviceInfo.h"
#include "bridge2/USBDeviceOSHandle.h"

#include <cstring>

#include <gtest/gtest.h>

namespace Kelo::Bridge2 {
namespace {

// The ids are read as hex after the vid_, pid_ and rev_ markers, and a missing or too-short field
// leaves 0. Parsing succeeds even for an empty path.
TEST(DevicePath, IdsComeFromTheirMarkers)
{
  struct tCase {
    const char* path;
    uint16_t vendorId, productId, revision;
  };
  // "abcd" gives revision 0xABCD, and a path without vid_ leaves the vendor id at 0.
  const tCase cases[] = {
      {R"(\\?\usb#vid_ce1a&pid_4c50&rev_0180#sim.vtr61-0001.1-1#{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9})", 0xCE1A,
       0x4C50, 0x0180},
      // Two characters after "&rev_": too close to the end, while the other markers still count.
      {R"(\\?\usb#vid_ce1a&pid_4c52&rev_01)", 0xCE1A, 0x4C52, 0},
      {R"(\\?\usb#vid_ce1a&pid_4c52&rev_0187)", 0xCE1A, 0x4C52, 0x0187},
      {R"(\\?\usb&pid_4c50&rev_0180#x)", 0, 0x4C50, 0x0180},
      {"", 0, 0, 0},
      {"#vid_ffff&pid_0000&rev_abcd", 0xFFFF, 0, 0xABCD},
  };
  for (const auto& c : cases) {
    USBDeviceInfo info;
    // Set before parsing to show that the parser writes only the ids.
    info.product = "kept";
    EXPECT_TRUE(parseDevicePath(c.path, info));
    EXPECT_EQ(info.vendorId, c.vendorId) << c.path;
    EXPECT_EQ(info.productId, c.productId) << c.path;
    EXPECT_EQ(info.revision, c.revision) << c.path;
    EXPECT_EQ(info.product, "kept") << "the strings are left untouched";
  }
}

TEST(FixedString, ComparesByCharactersThenLength)
{
  using Key = FixedString<39>;
  // Comparison is case-sensitive, as the second line shows.
  EXPECT_EQ(Key("hid-guid-magic"), Key("hid-guid-magic"));
  EXPECT_NE(Key("hid-guid-magic"), Key("hid-guid-magiC"));
  EXPECT_LT(Key("abc"), Key("abd"));
  EXPECT_LT(Key("ab"), Key("abc")) << "a prefix orders first";
  EXPECT_GT(Key("b"), Key("abc")) << "characters decide before length";
  EXPECT_LT(Key(""), Key("a"));
}

TEST(FixedString, KeepsItsTerminatorAndCutsLongText)
{
  // 38 characters plus the terminator fill all 39 bytes.
  const FixedString<39> guid("{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9}");
  EXPECT_EQ(guid.size(), 38u) << "a braced GUID text fits exactly";
  EXPECT_EQ(std::string(guid.c_str()), guid.view());
  // Sixty characters are cut to 38, and the terminator is kept.
  const FixedString<39> cut(std::string(60, 'x'));
  EXPECT_EQ(cut.size(), 38u);
  EXPECT_EQ(std::strlen(cut.c_str()), 38u);
}

// The whole path is lowered, the GUID included.
TEST(USBDeviceOSHandle, KeepsTheLowerCasePath)
{
  const USBDeviceOSHandle handle(
      R"(\\?\USB#VID_CE1A&PID_4C50&REV_0180#Sim.Vtr61#{6E2B41C7-0F53-4D7A-9B28-3C1A5E07D4B9})");
  EXPECT_EQ(handle.path(), R"(\\?\usb#vid_ce1a&pid_4c50&rev_0180#sim.vtr61#{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9})");
}

// The copy keeps its own key text after the original's key is reassigned, and the two records then
// compare unequal.
TEST(USBDeviceFilter, CopiesAsAPlainRecord)
{
  USBDeviceFilter filter{3, 0xCE1A, 0x4C50, "kelodfu-guid-magic", "IOUSBDevice"};
  const USBDeviceFilter copy = filter;
  filter.interfaceKey = "hid-guid-magic";
  EXPECT_EQ(copy.interfaceKey.view(), "kelodfu-guid-magic");
  EXPECT_NE(copy, filter);
}

} // namespace
} // namespace Kelo::Bridge2
