// The text conversions every library uses: UTF-8 in both directions, UTF-16 in both directions.

#include "orbis/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Kelo::Orbis {
namespace {

TEST(Utf, EncodesScalarValuesAndRefusesTheRest)
{
  // Expected is empty for a refused value, so U+0000 is given as a one-byte string to keep it
  // apart from refusal.
  struct tCase {
    uint32_t codePoint;
    std::string expected; // empty: refused
  } cases[] = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xD800, ""}, // surrogates are not characters
      {0xDFFF, ""},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, ""},
      {0xFFFFFFFF, ""},
  };
  // Starting from "<" checks that appendUtf8 appends rather than replaces, and leaves the text
  // untouched when it refuses.
  for (const auto& c : cases) {
    std::string text = "<";
    // The boundary pairs 0x7F/0x80, 0x7FF/0x800 and 0xFFFF/0x10000 are where the encoding grows
    // from one to two, three and four bytes.
    EXPECT_EQ(appendUtf8(text, c.codePoint), !c.expected.empty()) << std::hex << c.codePoint;
    EXPECT_EQ(text, "<" + c.expected) << std::hex << c.codePoint;
    EXPECT_EQ(utf8(c.codePoint), c.expected) << std::hex << c.codePoint;
  }
}

TEST(Utf, DecodesUtf8AndReplacesInvalidBytes)
{
  // Each byte of a bad sequence decodes to one replacement: the encoded surrogate "\xED\xA0\x80"
  // gives three, not one, and "\x80x" shows decoding resumes at the next byte.
  struct tCase {
    std::string text;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {'a', 0xE9, 0x20AC, 0x1F600}},
      {"\xC3", {kReplacementCharacter}},                            // cut short
      {"\xC0\xAF", {kReplacementCharacter, kReplacementCharacter}}, // overlong
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},                   // surrogate
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},       // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"\x80x", {0xFFFD, 'x'}},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> decoded;
    // No increment here: decodeUtf8 advances position itself, so a decoder that failed to advance
    // would never leave this loop.
    for (size_t position = 0; position < c.text.size();)
      decoded.push_back(decodeUtf8(c.text, position));
    EXPECT_EQ(decoded, c.expected) << c.text;
  }
}

TEST(Utf, Utf16ToUtf8SkipsUnpairedSurrogates)
{
  // Unpaired surrogates are dropped, not replaced; with two highs before a low, the first is
  // dropped and the second pairs with the low.
  struct tCase {
    const char* name;
    std::vector<uint16_t> units;
    std::string text;
  } cases[] = {
      {"ASCII", {'K', 'e', 'l', 'o'}, "Kelo"},
      {"two- and three-byte forms", {0xE9, 0x20AC}, "\xC3\xA9\xE2\x82\xAC"},
      {"surrogate pair", {0xD83C, 0xDFB9}, "\xF0\x9F\x8E\xB9"},
      {"the last pair", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
      {"lone high surrogate", {'a', 0xD83C, 'b'}, "ab"},
      {"lone low surrogate", {'a', 0xDFB9, 'b'}, "ab"},
      {"high surrogate at the end", {'a', 0xD800}, "a"},
      {"two high surrogates, then a pair", {0xD800, 0xD83C, 0xDFB9}, "\xF0\x9F\x8E\xB9"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf16ToUtf8(c.units), c.text) << c.name;
}

TEST(Utf, Utf8ToUtf16MakesPairsAboveTheBasicPlane)
{
  struct tCase {
    std::string text;
    std::vector<uint16_t> units;
  } cases[] = {
      {"Vantor 61", {'V', 'a', 'n', 't', 'o', 'r', ' ', '6', '1'}},
      {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}},
      {"\xF0\x9F\x8E\xB9", {0xD83C, 0xDFB9}},
      {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"a\xFF"
       "b",
       {'a', 0xFFFD, 'b'}},
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // an encoded surrogate stays out of the units
  };
  // Only cases without a replacement character must round-trip, since replacement discards the
  // original bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.text), c.units) << c.text;
    if (c.units.end() == std::find(c.units.begin(), c.units.end(), 0xFFFD)) {
      EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(c.text)), c.text) << c.text;
    }
  }
}

} // namespace
} // namespace Kelo::Orbis
