// The sheet manager: the default sheet's look, replacing it by an application sheet, and a
// failed load keeping the previous rules. Also the library's Init and Exit.
#include "tests/trellis/ResourceTestSupport.h"
#include "tests/trellis/style/StyleTestSupport.h"

#include "orbis/Resources.h"
#include "trellis/Init.h"
#include "trellis/style/DefaultStyleSheet.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/style/StyleParser2.h"
#include "trellis/style/StylePropertyNames.h"
#include "trellis/style/StyleSheetManager.h"

#include <gtest/gtest.h>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;

namespace {

// Property names used by most tests here, interned once.
const InternedName kBackground("background-color");
const InternedName kBorder("background-border-color");

// Returns the background colour of the chain's subject. The fallback 0x12345678 makes a missing
// rule show as that value.
uint32_t background(StyleSheet& sheet, const char* chain)
{
  TestChain element(chain);
  return getStyleColor(sheet, element.subject(), kBackground, 0x12345678);
}

// With no resource container, the manager holds only the built-in default sheet, and that sheet's
// name is empty.
TEST(DefaultStyleSheet, GreyWidgetsLighterWhenHoveredDarkerWhenDownAndDarkBars)
{
  StyleSheetManager manager(nullptr);
  StyleSheet& sheet = manager.globalSheet();
  EXPECT_EQ(manager.globalSheetName(), "");
  EXPECT_EQ(background(sheet, "Label"), 0xFFC0C0C0u);
  EXPECT_EQ(background(sheet, "Label:over"), 0xFFD0D0D0u);
  EXPECT_EQ(background(sheet, "Label:down"), 0xFFB0B0B0u);
  EXPECT_EQ(background(sheet, "Label:down:over"), 0xFFB0B0B0u); // the earlier of equal rules
  EXPECT_EQ(background(sheet, "Bar"), 0xFF202020u);
  EXPECT_EQ(background(sheet, "Bar:over"), 0xFFD0D0D0u); // a state condition outweighs a type
  TestChain label("Label");
  EXPECT_EQ(getStyleColor(sheet, label.subject(), kBorder, 0), 0xFF808080u);
  EXPECT_EQ(getStyleColor(sheet, label.subject(), InternedName("foreground-color"), 1), 0xFF000000u);
  // The commented-out margin and spacing stay comments.
  bool found = true;
  // found starts true, so the check proves getStyleInt clears it when no margin rule exists.
  getStyleInt(sheet, label.subject(), stylePropertyNames().margin, 0, &found);
  EXPECT_FALSE(found);
}

// setStyleSheet reads names from the container's resources. A missing name reports once and
// returns false without touching the rules, while a successful load records the name as
// globalSheetName.
TEST_F(ResourceTest, ApplicationSheetReplacesTheDefaultRulesAndFailedLoadsKeepThePrevious)
{
  auto container = makeContainer(false);
  StyleSheetManager& manager = container->styleSheets();
  StyleSheet& sheet = manager.globalSheet();

  EXPECT_FALSE(manager.setStyleSheet("missing.css"));
  EXPECT_EQ(takeReports().size(), 1u);
  EXPECT_EQ(background(sheet, "Label"), 0xFFC0C0C0u);

  EXPECT_TRUE(manager.setStyleSheet("app.css"));
  EXPECT_EQ(manager.globalSheetName(), "app.css");
  EXPECT_EQ(background(sheet, "Label"), 0xFF0A141Eu);
  EXPECT_EQ(background(sheet, "Label:over"), 0xFF405060u);
  // Dropped, not merged: no default rule answers any more.
  EXPECT_EQ(background(sheet, "Bar"), 0x12345678u);
  EXPECT_EQ(background(sheet, "Button:down"), 0x12345678u);

  // The same name again does nothing; a sheet the parser refuses keeps the rules.
  EXPECT_FALSE(manager.setStyleSheet("app.css"));
  // These bytes are registered as a linked resource so that the load reaches the parser, which
  // refuses them. sizeof minus one leaves out the literal's terminating zero, and the resource is
  // unregistered afterwards so it does not outlive the test.
  static const char utf16[] = "\xFF\xFEL\0a\0";
  Kelo::Orbis::registerLinkedResource(
      "utf16.css", Kelo::Orbis::ResourceBytes(reinterpret_cast<const std::byte*>(utf16), sizeof utf16 - 1));
  EXPECT_FALSE(manager.setStyleSheet("utf16.css"));
  Kelo::Orbis::unregisterLinkedResource("utf16.css");
  EXPECT_EQ(background(sheet, "Label"), 0xFF0A141Eu);
}

// A lookup fills the sheet's candidate cache for that element, and load empties the cache even
// though the file is missing.
TEST_F(ResourceTest, LoadClearsTheCandidateCacheEvenWhenItFails)
{
  auto container = makeContainer(false);
  StyleSheet& sheet = container->styleSheets().globalSheet();
  TestChain label("Label");
  sheet.lookup(label.subject(), kBackground);
  EXPECT_EQ(sheet.cachedElementCount(), 1u);
  EXPECT_FALSE(sheet.load("missing.css"));
  EXPECT_EQ(sheet.cachedElementCount(), 0u);
}

// Before Init there is no global sheet: the free getStyleColor returns the fallback and clears
// found, and setStyleSheet fails. Init creates the default sheet, setStyleSheet replaces its
// rules, and Exit removes the sheet again.
TEST(TrellisInit, GlobalSheetLivesFromInitToExit)
{
  TestChain label("Label");
  bool found = true;
  EXPECT_EQ(getStyleColor(label.subject(), kBackground, 7, &found), 7u);
  EXPECT_FALSE(found);
  EXPECT_FALSE(setStyleSheet("app.css"));

  ASSERT_TRUE(Init());
  EXPECT_TRUE(initialised());
  ASSERT_NE(globalStyleSheet(), nullptr);
  EXPECT_EQ(getStyleColor(label.subject(), kBackground, 7), 0xFFC0C0C0u);
  EXPECT_TRUE(setStyleSheet("app.css"));
  EXPECT_EQ(getStyleColor(label.subject(), kBackground, 7), 0xFF0A141Eu);

  // A pane's own sheet wins over the global one.
  StyleSheet own;
  ASSERT_TRUE(own.loadString("Label { background-color: #010203 }"));
  // With ownSheet set, the element's own sheet answers before the global one.
  label.subject().ownSheet = &own;
  EXPECT_EQ(getStyleColor(label.subject(), kBackground, 7), 0xFF010203u);
  // forgetStyleElement drops the element's cached candidates from its own sheet and from the
  // global one.
  forgetStyleElement(label.subject());
  EXPECT_EQ(own.cachedElementCount(), 0u);
  EXPECT_EQ(globalStyleSheet()->cachedElementCount(), 0u);

  Exit();
  EXPECT_FALSE(initialised());
  EXPECT_EQ(globalStyleSheet(), nullptr);
}

// EXPECT_EXIT runs the block in a child process, so the second Init ends only that process. The
// test expects exit code 1 and output matching the given pattern.
TEST(TrellisInitDeathTest, SecondInitIsFatal)
{
  EXPECT_EXIT(
      {
        Init();
        Init();
      },
      ::testing::ExitedWithCode(1), "Error trellis.Core.src.Init_Trellis:27");
}

// The built-in sheet text must parse with no errors into exactly four styles.
TEST(DefaultStyleSheet, TextParsesWithoutErrors)
{
  StyleParser2 parser(nullptr);
  ASSERT_TRUE(parser.processString(kDefaultStyleSheetText));
  EXPECT_TRUE(parser.errors().empty());
  EXPECT_EQ(parser.styles().size(), 4u);
}

} // namespace
