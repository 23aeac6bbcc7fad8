// The typed getters: accepted kinds, the text "no", and values of other kinds counting as absent.
#include "tests/trellis/style/StyleTestSupport.h"

#include "trellis/style/StyleGetters.h"
#include "trellis/style/StyleSheet.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace Kelo::Trellis;
using Kelo::Trellis::Test::TestChain;

namespace {

// Chooses which typed getter read() calls for a table row.
enum class eGetter { eInt, eColor, eText, eBool };

struct tGetterCase {
  const char* sheet;
  eGetter getter;
  const char* expected; // the value read and whether it was found; defaults are 77, 0xDEFA017, "dflt", true
};

// Each row is loaded into a fresh sheet and read for a Label in state over, so rules on Label:over
// apply and rules on Label:focus do not. The int getter takes integers with px, % or no unit, and
// the colour getter takes hex and rgba. The lowercase text no reads as 0, transparent, empty or
// false, while No counts as absent like any value of the wrong kind.
const tGetterCase kGetterCases[] = {
    {"Label { p: 5 }", eGetter::eInt, "5 found"},
    {"Label { p: 5px }", eGetter::eInt, "5 found"},
    {"Label { p: 50% }", eGetter::eInt, "50 found"},
    {"Label { p: -2 }", eGetter::eInt, "-2 found"},
    {"Label { p: 1.5 }", eGetter::eInt, "77 absent"},
    {"Label { p: no }", eGetter::eInt, "0 found"},
    {"Label { p: No }", eGetter::eInt, "77 absent"},
    {"Label { p: url('no') }", eGetter::eInt, "77 absent"},
    {"Label { p: true }", eGetter::eInt, "77 absent"},
    {"Label { p: #102030 }", eGetter::eInt, "77 absent"},
    {"Label { q: 5 }", eGetter::eInt, "77 absent"},
    {"Label { p: #102030 }", eGetter::eColor, "FF102030 found"},
    {"Label { p: rgba(1,2,3,4) }", eGetter::eColor, "04010203 found"},
    {"Label { p: no }", eGetter::eColor, "00000000 found"},
    {"Label { p: 5 }", eGetter::eColor, "0DEFA017 absent"},
    {"Label { p: red }", eGetter::eColor, "0DEFA017 absent"},
    {"Label { p: hello }", eGetter::eText, "'hello' found"},
    {"Label { p: url('a b.png') }", eGetter::eText, "'a b.png' found"},
    {"Label { p: no }", eGetter::eText, "'' found"},
    {"Label { p: 5 }", eGetter::eText, "'dflt' absent"},
    {"Label { p: false }", eGetter::eBool, "false found"},
    {"Label { p: true }", eGetter::eBool, "true found"},
    {"Label { p: no }", eGetter::eBool, "false found"},
    {"Label { p: 1 }", eGetter::eBool, "true absent"},
    // The first matching rule decides: a more specific value of the wrong kind hides a less
    // specific good one.
    {"Label { p: 4 } Label:over { p: 1.5 }", eGetter::eInt, "77 absent"},
    {"Label { p: 4 } Label:focus { p: 1.5 }", eGetter::eInt, "4 found"},
};

// Reads property p with the chosen getter and its default, then appends the found flag, so one
// string checks both. Colours print as eight upper-case hex digits, so the default 0xDEFA017
// becomes 0DEFA017.
std::string read(StyleSheet& sheet, const IStyleElement& element, eGetter getter)
{
  const InternedName p("p");
  bool found = false;
  std::string value;
  switch (getter) {
  case eGetter::eInt: value = std::to_string(getStyleInt(sheet, element, p, 77, &found)); break;
  case eGetter::eColor: value = fmt::format("{:08X}", getStyleColor(sheet, element, p, 0xDEFA017, &found)); break;
  case eGetter::eText: value = "'" + getStyleText(sheet, element, p, "dflt", &found) + "'"; break;
  case eGetter::eBool: value = getStyleBool(sheet, element, p, true, &found) ? "true" : "false"; break;
  }
  return value + (found ? " found" : " absent");
}

TEST(StyleGetters, TableOfKindsAndNo)
{
  for (const tGetterCase& getterCase : kGetterCases) {
    SCOPED_TRACE(getterCase.sheet);
    StyleSheet sheet;
    ASSERT_TRUE(sheet.loadString(getterCase.sheet));
    // The subject is in state over, which the two last rows about the first matching rule depend
    // on.
    TestChain chain("Label:over");
    EXPECT_EQ(read(sheet, chain.subject(), getterCase.getter), getterCase.expected);
  }
}

TEST(StyleGetters, FoundFlagIsOptional)
{
  StyleSheet sheet;
  ASSERT_TRUE(sheet.loadString("Label { margin: no; spacing: 3 }"));
  TestChain chain("Label");
  // Without the found pointer the getters still answer: margin: no reads as 0, spacing as 3, and
  // z-index, missing from the sheet, falls back to 9.
  EXPECT_EQ(getStyleInt(sheet, chain.subject(), InternedName("margin"), 9), 0);
  EXPECT_EQ(getStyleInt(sheet, chain.subject(), InternedName("spacing"), 9), 3);
  EXPECT_EQ(getStyleInt(sheet, chain.subject(), InternedName("z-index"), 9), 9);
}

} // namespace
