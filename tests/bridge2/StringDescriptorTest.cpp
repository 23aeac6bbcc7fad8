// String descriptor replies: the bLength rules and the UTF-16 conversion.

#include "bridge2/StringDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace Kelo::Bridge2 {
namespace {

// A 258-byte reply as the read gets it: zeroed, then `units` from byte 2 under the given bLength.
std::vector<uint8_t> reply(uint8_t bLength, const std::vector<uint16_t>& units,
                           size_t size = kStringDescriptorBufferSize)
{
  std::vector<uint8_t> bytes(size, 0);
  bytes[0] = bLength;
  bytes[1] = 3;
  for (size_t i = 0; i < units.size() && 3 + 2 * i < size; ++i) {
    bytes[2 + 2 * i] = static_cast<uint8_t>(units[i]);
    bytes[3 + 2 * i] = static_cast<uint8_t>(units[i] >> 8);
  }
  return bytes;
}

TEST(StringDescriptor, LengthRules)
{
  const std::vector<uint16_t> letters(127, 'x');
  struct tCase {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t characters;
  };
  const tCase cases[] = {
      {"bLength 200 names 99 units", reply(200, letters), 99},
      {"odd bLength rounds down", reply(9, letters), 3},
      {"bLength 255 in a full buffer", reply(255, letters), 126},
      {"a zero unit ends the text early", reply(20, {'a', 'b', 0, 'c'}), 2},
      {"bLength 2 names nothing", reply(2, letters), 0},
      {"bLength 0 names nothing", reply(0, letters), 0},
      {"bLength 1 names nothing", reply(1, letters), 0},
      // A device that claims more than it sent: the reply's end bounds the text.
      {"short reply", reply(255, letters, 10), 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stringDescriptorText(c.bytes).size(), c.characters) << c.name;
}

TEST(StringDescriptor, ConvertsToUtf8SkippingBrokenSequences)
{
  struct tCase {
    const char* name;
    std::vector<uint16_t> units;
    std::string text;
  };
  const tCase cases[] = {
      {"ASCII", {'K', 'e', 'l', 'o'}, "Kelo"},
      {"two- and three-byte forms", {0xE9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
      {"surrogate pair", {0xD83C, 0xDFB9}, "\xF0\x9F\x8E\xB9"},
      {"lone high surrogate", {'a', 0xD83C, 'b'}, "ab"},
      {"lone low surrogate", {'a', 0xDFB9, 'b'}, "ab"},
      {"high surrogate at the end", {'a', 0xD800}, "a"},
      {"two high surrogates, then a pair", {0xD800, 0xD83C, 0xDFB9}, "\xF0\x9F\x8E\xB9"},
  };
  for (const auto& c : cases) {
    const auto bytes = reply(static_cast<uint8_t>(2 + 2 * c.units.size()), c.units);
    EXPECT_EQ(stringDescriptorText(bytes), c.text) << c.name;
  }
}

} // namespace
} // namespace Kelo::Bridge2
