// ASCII case rules: only A-Z change. The neighbours of the letter ranges and the bytes of UTF-8
// sequences are where a shortcut such as "| 0x20" or a locale-aware tolower goes wrong.

#include "orbis/AsciiText.h"

#include <gtest/gtest.h>

namespace Kelo::Orbis {
namespace {

TEST(AsciiText, LowersOnlyTheLettersAToZ)
{
  struct tCase {
    std::string_view text;
    std::string_view lower;
  } cases[] = {
      {"", ""},
      {"Hello.TXT", "hello.txt"},
      {"AZ az", "az az"},
      {"@[`{09", "@[`{09"},
      {"\\\\?\\USB#VID_CE1A&PID_4C42", "\\\\?\\usb#vid_ce1a&pid_4c42"},
      {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"}, // "ÉTÉ": the É stays as it is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(asciiLower(c.text), c.lower) << c.text;
    for (size_t i = 0; i < c.text.size(); ++i)
      EXPECT_EQ(asciiLower(c.text[i]), c.lower[i]) << c.text << " at " << i;
  }
}

TEST(AsciiText, ComparesIgnoringOnlyAsciiCase)
{
  struct tCase {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"file://", "FILE://", true},
      {"Skin.Png", "sKIN.pNG", true},
      {"file", "files", false},
      {"@", "`", false},               // 0x40 and 0x60: not letters
      {"[", "{", false},               // 0x5B and 0x7B
      {"\xC3\x89", "\xC3\xA9", false}, // "É" and "é" differ only in bit 5 of a continuation byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(equalIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

} // namespace
} // namespace Kelo::Orbis
