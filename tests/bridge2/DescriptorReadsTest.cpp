// Descriptor reads over a scripted device: what the device answers to each GET_DESCRIPTOR decides
// the identity, string by string.

#include "bridge2/linux/DescriptorReads.h"
#include "driver/DeviceHandle.h"
#include "driver/ITransport.h"
#include "driver/Usb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace Kelo::Bridge2 {
namespace {

using Driver::eTransferStatus;
using Driver::tTransferResult;

// Answers GET_DESCRIPTOR from a table; anything not in it is stalled.
class ScriptedDevice : public Driver::ITransportDevice {
public:
  // Bytes returned for any device descriptor request; left empty, those requests stall.
  std::vector<uint8_t> m_device;
  // String replies by descriptor index; an index without an entry stalls.
  std::map<uint8_t, std::vector<uint8_t>> m_strings;

  // Serves only GET_DESCRIPTOR and ignores the timeout. wLength caps the copy, as on a device
  // answering a shorter request.
  tTransferResult controlTransfer(const Driver::Usb::tSetupPacket& setup, uint8_t* data,
                                  std::chrono::milliseconds) override
  {
    if (setup.bRequest != Driver::Usb::kGetDescriptor)
      return {eTransferStatus::eStalled, 0};
    // USB carries the descriptor type in the high byte of wValue and the index in the low byte.
    const uint8_t type = setup.wValue >> 8;
    const uint8_t index = setup.wValue & 0xFF;
    const std::vector<uint8_t>* reply = nullptr;
    if (type == Driver::Usb::kDeviceDescriptor && !m_device.empty())
      reply = &m_device;
    else if (type == Driver::Usb::kStringDescriptor && m_strings.contains(index))
      reply = &m_strings[index];
    if (!reply)
      return {eTransferStatus::eStalled, 0};
    // With an 18-byte reply and wLength 8, only 8 bytes are copied and the result reports 8.
    const size_t length = std::min<size_t>(reply->size(), setup.wLength);
    std::memcpy(data, reply->data(), length);
    return {eTransferStatus::eCompleted, static_cast<uint32_t>(length)};
  }
  // Port resets and cancellation need no behaviour in a scripted device.
  eTransferStatus resetPort(std::chrono::milliseconds) override { return eTransferStatus::eCompleted; }
  void cancelAll() override {}
};

// Builds a USB string descriptor: bLength, type 3, then UTF-16LE text with each ASCII character
// followed by a zero byte. For example "Kelo" gives bLength 10.
std::vector<uint8_t> stringDescriptor(const std::string& ascii)
{
  std::vector<uint8_t> bytes{static_cast<uint8_t>(2 + 2 * ascii.size()), 3};
  for (char c : ascii) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}

// Vendor 0xCE1A, product 0x4C50, bcdDevice 0x0180; strings 1 manufacturer, 2 product, 3 serial.
std::vector<uint8_t> deviceDescriptor(uint8_t manufacturer = 1, uint8_t product = 2, uint8_t serial = 3)
{
  // Multi-byte fields are little-endian as USB requires: 0x1A, 0xCE is vendor 0xCE1A. The three
  // string indexes sit at offsets 14 to 16.
  return {18, 1, 0x00, 0x02, 0, 0, 0, 64, 0x1A, 0xCE, 0x50, 0x4C, 0x80, 0x01, manufacturer, product, serial, 1};
}

// Each row pairs a reply table with the expected result and identity. The info starts as "old" so
// failing rows can show nothing was written.
TEST(DescriptorReads, EachStringStandsOnItsOwn)
{
  struct tCase {
    const char* name;
    std::vector<uint8_t> device;
    std::map<uint8_t, std::vector<uint8_t>> strings;
    bool result;
    USBDeviceInfo expected;
  };
  // Dropping the last byte leaves 17 bytes, one short of a full device descriptor.
  std::vector<uint8_t> shortDescriptor = deviceDescriptor();
  shortDescriptor.pop_back();
  // A stalled string, index 0 or a reply no longer than its two-byte header leaves only that
  // string empty, while the ids and the other strings are still read.
  const tCase cases[] = {
      {"all strings",
       deviceDescriptor(),
       {{1, stringDescriptor("Kelo")}, {2, stringDescriptor("Vantor 61")}, {3, stringDescriptor("VTR61-0001")}},
       true,
       {0xCE1A, 0x4C50, 0x0180, "Kelo", "Vantor 61", "VTR61-0001"}},
      {"failed manufacturer string",
       deviceDescriptor(),
       {{2, stringDescriptor("Vantor 61")}, {3, stringDescriptor("VTR61-0001")}},
       true,
       {0xCE1A, 0x4C50, 0x0180, "", "Vantor 61", "VTR61-0001"}},
      {"index 0 means no string",
       deviceDescriptor(0, 2, 0),
       {{2, stringDescriptor("Vantor 61")}},
       true,
       {0xCE1A, 0x4C50, 0x0180, "", "Vantor 61", ""}},
      {"reply under 4 bytes",
       deviceDescriptor(),
       {{1, {2, 3}}, {2, stringDescriptor("Vantor 61")}},
       true,
       {0xCE1A, 0x4C50, 0x0180, "", "Vantor 61", ""}},
      {"short device descriptor", shortDescriptor, {}, false, {0, 0, 0, "old", "old", "old"}},
      {"no device descriptor", {}, {}, false, {0, 0, 0, "old", "old", "old"}},
  };
  for (const auto& c : cases) {
    auto device = std::make_unique<ScriptedDevice>();
    device->m_device = c.device;
    device->m_strings = c.strings;
    // The handle takes ownership of the scripted device.
    Driver::DeviceHandle handle(std::move(device));
    USBDeviceInfo info{0, 0, 0, "old", "old", "old"};
    // The last argument asks for the strings to be read as well.
    EXPECT_EQ(readDeviceDescriptor(&handle, info, true), c.result) << c.name;
    EXPECT_EQ(info, c.expected) << c.name;
  }
}

// With strings turned off, only the three ids are written and the strings keep their old text.
TEST(DescriptorReads, WithoutStringsOnlyTheIdsChange)
{
  auto device = std::make_unique<ScriptedDevice>();
  device->m_device = deviceDescriptor();
  Driver::DeviceHandle handle(std::move(device));
  USBDeviceInfo info{0, 0, 0, "kept", "kept", "kept"};
  ASSERT_TRUE(readDeviceDescriptor(&handle, info, false));
  EXPECT_EQ(info, (USBDeviceInfo{0xCE1A, 0x4C50, 0x0180, "kept", "kept", "kept"}));
  // A null handle fails at once.
  EXPECT_FALSE(readDeviceDescriptor(nullptr, info, false));
  std::string text = "stale";
  // A failed string read leaves the output empty rather than stale.
  EXPECT_FALSE(readStringDescriptor(nullptr, 1, text));
  EXPECT_TRUE(text.empty());
}

} // namespace
} // namespace Kelo::Bridge2
