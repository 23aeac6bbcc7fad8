// How objects and events look on the accessibility bus: which paths name which objects (and which
// name none), and which registered patterns an event falls under.
#include "trellis/linux/AtspiWire.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Kelo::Trellis::DETAIL {
namespace {

TEST(AtspiPathTest, EveryIdComesBackFromItsPath)
{
  for (const uint32_t id : {0u, 1u, 9u, 10u, 4'294'967'295u})
    EXPECT_EQ(atspiIdOfPath(atspiPath(id)), id) << atspiPath(id);
  EXPECT_EQ(atspiPath(0), kAtspiRootPath);
  EXPECT_EQ(atspiPath(12), "/org/a11y/atspi/accessible/12");
}

TEST(AtspiPathTest, PathsThatAreNotOursNameNothing)
{
  const std::string prefix = kAtspiPathPrefix;
  const std::string notOurs[] = {
      "",
      "/",
      prefix,
      prefix + "/",
      prefix + "/root/",
      prefix + "/root/1",
      prefix + "s/1",
      prefix + "1",
      prefix + "/0", // the application's path is ".../root"
      prefix + "/007",
      prefix + "/-1",
      prefix + "/+1",
      prefix + "/ 1",
      prefix + "/1 ",
      prefix + "/12a",
      prefix + "/0x1f",
      prefix + "/1/2",
      prefix + "/4294967296",
      prefix + "/99999999999999999999",
      "/org/a11y/atspi/accessible2/1",
      "/org/a11y/atspi/null",
      "/org/a11y/atspi/cache",
      "org/a11y/atspi/accessible/1",
  };
  for (const std::string& path : notOurs)
    EXPECT_EQ(atspiIdOfPath(path), std::nullopt) << '"' << path << '"';
}

struct MatchCase {
  const char* pattern;
  const char* event;
  bool matches;
};

class AtspiEventMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(AtspiEventMatchTest, PatternCoversEvent)
{
  const MatchCase& c = GetParam();
  EXPECT_EQ(atspiEventMatches(c.pattern, c.event), c.matches)
      << "pattern \"" << c.pattern << "\", event \"" << c.event << '"';
}

constexpr const char* kFocused = "object:state-changed:focused";

INSTANTIATE_TEST_SUITE_P(
    Patterns, AtspiEventMatchTest,
    ::testing::Values(
        // Shorter patterns cover every event that begins with their parts; the empty one, all.
        MatchCase{"", kFocused, true}, MatchCase{"", "window:activate", true}, MatchCase{"object", kFocused, true},
        MatchCase{"object:", kFocused, true}, MatchCase{"object:state-changed", kFocused, true},
        MatchCase{"object:state-changed:", kFocused, true}, MatchCase{kFocused, kFocused, true},
        // Case, "-" and "_" do not count: the D-Bus spelling matches the registry's.
        MatchCase{"Object:StateChanged:Focused", kFocused, true}, MatchCase{"OBJECT:STATE_CHANGED", kFocused, true},
        MatchCase{"object:statechanged", kFocused, true}, MatchCase{"object", "Object:StateChanged:Focused", true},
        // Parts compare whole: a pattern part is not a prefix of the event's part.
        MatchCase{"object:state", kFocused, false}, MatchCase{"obj", kFocused, false},
        MatchCase{"object:state-changed:focus", kFocused, false},
        // A longer or different pattern does not cover the event.
        MatchCase{"object:state-changed:focused:extra", kFocused, false},
        MatchCase{kFocused, "object:state-changed", false}, MatchCase{kFocused, "object", false},
        MatchCase{kFocused, "", false}, MatchCase{"object:state-changed:showing", kFocused, false},
        MatchCase{"window", kFocused, false}, MatchCase{"focus", "focus:", true}, MatchCase{"window:", "window", true},
        MatchCase{"object:children-changed", "object:children-changed:add", true},
        MatchCase{"object:children-changed:remove", "object:children-changed:add", false}));

} // namespace
} // namespace Kelo::Trellis::DETAIL
