// Device strings on a terminal and in TSV: what a hostile unit sends never reaches the reader as
// a control sequence or a line break, and what is ordinary text stays as it is.
#include "tools/cli-support/PrintableText.h"

#include <gtest/gtest.h>

namespace Kelo::ToolTests {
namespace {

TEST(PrintableText, EscapesWhatATerminalWouldObey)
{
  struct tCase {
    const char* what;
    std::string text;
    const char* printable;
    const char* tsv;
  };
  const tCase cases[] = {
      {"plain", "VTR61-0001", "VTR61-0001", "VTR61-0001"},
      {"UTF-8 kept", "Vantor \xC3\xA9t\xC3\xA9 \xE2\x80\x9C", "Vantor \xC3\xA9t\xC3\xA9 \xE2\x80\x9C",
       "Vantor \xC3\xA9t\xC3\xA9 \xE2\x80\x9C"},
      {"title change", "\x1B]0;owned\x07", "\\x1B]0;owned\\x07", "\\x1B]0;owned\\x07"},
      {"clear screen", "\x1B[2J", "\\x1B[2J", "\\x1B[2J"},
      {"forged line", "Vantor\nvtr-flash: update successful", "Vantor\\x0Avtr-flash: update successful",
       "Vantor\\nvtr-flash: update successful"},
      {"tab and return", "a\tb\rc", "a\\x09b\\x0Dc", "a\\tb\\rc"},
      {"backslash kept", "\\\\?\\usb#vid_ce1a", "\\\\?\\usb#vid_ce1a", "\\\\?\\usb#vid_ce1a"},
      {"DEL and NUL",
       std::string("a\x7F"
                   "b\0c",
                   5),
       "a\\x7Fb\\x00c", "a\\x7Fb\\x00c"},
      {"C1 CSI",
       "\xC2\x9B"
       "31m",
       "\\xC2\\x9B31m", "\\xC2\\x9B31m"},
      {"raw 8-bit CSI",
       "\x9B"
       "31m",
       "\\x9B31m", "\\x9B31m"},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
      {"cut sequence", "ok\xE2\x80", "ok\\xE2\\x80", "ok\\xE2\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CliSupport::printableText(c.text), c.printable);
    EXPECT_EQ(CliSupport::tsvField(c.text), c.tsv);
  }
}

} // namespace
} // namespace Kelo::ToolTests
