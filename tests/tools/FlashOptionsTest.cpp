// vtr-flash's command line as a table: what each argument list sets, and what it refuses.
#include "tools/vtr-flash/FlashOptions.h"

#include <gtest/gtest.h>

namespace Kelo::ToolTests {
namespace {

using Flash::tFlashOptions;

// Each accepted command line is parsed into a fresh tFlashOptions and compared with the expected
// value field by field: force, list, json, yes, help, version, all, serials and portPaths.
TEST(FlashOptions, AcceptedCommandLines)
{
  struct tCase {
    std::vector<std::string> arguments;
    tFlashOptions expected;
  };
  // with starts from a default tFlashOptions and applies one change, so each expected value
  // differs from the defaults only in the fields its lambda sets; the empty argument list
  // therefore expects the defaults unchanged.
  const auto with = [](auto change) {
    tFlashOptions options;
    change(options);
    return options;
  };
  // Some rows pin down parsing rules: in "--serial --json" the word after --serial is taken as its
  // value, so the serial is "--json" and json stays false. --serial and --path may repeat, in the
  // spaced and the = form alike, and collect their values in order, so "A" then "--serial=B" gives
  // {"A", "B"}.
  const tCase cases[] = {
      {{}, {}},
      {{"--force", "--yes"}, with([](tFlashOptions& o) { o.force = o.yes = true; })},
      {{"--serial", "VTR61-0001", "--json"}, with([](tFlashOptions& o) { o.serials = {"VTR61-0001"}, o.json = true; })},
      {{"--serial=VTR88-7"}, with([](tFlashOptions& o) { o.serials = {"VTR88-7"}; })},
      {{"--serial", "--json"}, with([](tFlashOptions& o) { o.serials = {"--json"}; })},
      {{"--serial", "A", "--serial=B", "--path", "1-2.3", "--path=3-1"}, with([](tFlashOptions& o) {
         o.serials = {"A", "B"}, o.portPaths = {"1-2.3", "3-1"};
       })},
      {{"--all", "--json"}, with([](tFlashOptions& o) { o.all = o.json = true; })},
      {{"--list", "--json"}, with([](tFlashOptions& o) { o.list = o.json = true; })},
      {{"-h"}, with([](tFlashOptions& o) { o.help = true; })},
      {{"--version"}, with([](tFlashOptions& o) { o.version = true; })},
      {{"-y"}, with([](tFlashOptions& o) { o.yes = true; })},
  };
  for (const auto& c : cases) {
    tFlashOptions options;
    std::string error;
    ASSERT_TRUE(Flash::parseFlashOptions(c.arguments, options, error)) << error;
    EXPECT_EQ(options.force, c.expected.force);
    EXPECT_EQ(options.list, c.expected.list);
    EXPECT_EQ(options.json, c.expected.json);
    EXPECT_EQ(options.yes, c.expected.yes);
    EXPECT_EQ(options.help, c.expected.help);
    EXPECT_EQ(options.version, c.expected.version);
    EXPECT_EQ(options.all, c.expected.all);
    EXPECT_EQ(options.serials, c.expected.serials);
    EXPECT_EQ(options.portPaths, c.expected.portPaths);
  }
}

// Each refused command line must make parseFlashOptions return false with exactly this error text.
// An empty value after = is refused like a missing one, and a bare word is reported as an unknown
// option. --path takes only a port path such as 1-2.3, so a device node path or one ending in a
// dot is refused with the value quoted back.
TEST(FlashOptions, RefusedCommandLines)
{
  struct tCase {
    std::vector<std::string> arguments;
    const char* error;
  };
  const tCase cases[] = {
      {{"--serial"}, "--serial needs a serial number"},
      {{"--serial="}, "--serial needs a serial number"},
      {{"--json", "--bogus"}, "unknown option --bogus"},
      {{"VTR61-0001"}, "unknown option VTR61-0001"},
      {{"--path"}, "--path needs a port path"},
      {{"--path="}, "--path needs a port path"},
      {{"--path", "/dev/bus/usb/001/005"}, "--path needs a USB port path such as 1-2.3, not /dev/bus/usb/001/005"},
      {{"--path=1-2."}, "--path needs a USB port path such as 1-2.3, not 1-2."},
  };
  for (const auto& c : cases) {
    tFlashOptions options;
    std::string error;
    EXPECT_FALSE(Flash::parseFlashOptions(c.arguments, options, error));
    EXPECT_EQ(error, c.error);
  }
}

} // namespace
} // namespace Kelo::ToolTests
