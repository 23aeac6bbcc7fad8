// Paint tables: state-resolved values equal fresh lookups, forms and "no", alignment codes and
// palettes looked up on the root.
#include "tests/trellis/style/StyleTestSupport.h"

#include "trellis/paint/StylePaintTable.h"
#include "trellis/style/Alignment.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/style/StyleSheet.h"

#include <gtest/gtest.h>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;

namespace {

// Bit i of the mask sets state i as tStateSelector numbers the states.
IStyleElement::tStates statesOf(unsigned bits)
{
  return IStyleElement::tStates(bits);
}

// The sheet mixes plain, single-state, negated-state, ancestor and attribute rules, so that the
// table's precomputed state handling can be checked against the ordinary getter.
TEST(StylePaintTable, ColoursEqualAFreshLookupInEveryStateCombination)
{
  StyleSheet sheet;
  ASSERT_TRUE(sheet.loadString("Button { background-color: #000001; foreground-color: #0000F1 }\n"
                               "Button:over { background-color: #000002 }\n"
                               "Button:down { background-color: no }\n"
                               "Button:!enabled:selected { foreground-color: #0000F2 }\n"
                               "Bar Button:focus:input { background-color: #000003 }\n"
                               "Button[k=v]:dormant { background-color: #000004 }\n"));
  // The chain's text puts the button under a Bar and gives it the attribute k=v, which the rules
  // with an ancestor or an attribute rely on.
  TestChain chain("Bar > Button[k=v]");
  TestElement& button = chain.subject();
  StylePaintTable table;
  table.build(sheet, button);
  // The loop covers all 2^eStateCount combinations, so every mix of over, down, focus and the rest
  // is tried against one built table.
  for (unsigned bits = 0; bits < (1u << tStateSelector::eStateCount); ++bits) {
    button.states = statesOf(bits);
    for (eColorRole role : {eBackgroundColorRole, eForegroundColorRole, eDyeColorRole}) {
      // The fresh lookup uses default 0, the same value the table gives when no rule sets the
      // role.
      const uint32_t fresh = getStyleColor(sheet, button, colorRoleProperty(role), 0);
      EXPECT_EQ(table.color(role, button), fresh) << "states " << bits << " role " << role;
    }
  }
}

// Each state shows one kind of mismatch. In over, the float 1.5 is ignored, and down's 3px and 5
// are ignored, so the unconditioned values 2 and right still apply. "no" resets to the empty
// value.
TEST(StylePaintTable, OnlyValuesOfThePropertysFormEnter)
{
  StyleSheet sheet;
  ASSERT_TRUE(sheet.loadString("Label { animation-index: 2; horizontal-alignment: right; vertical-alignment: bottom;"
                               "  picture-includes-margin: true }\n"
                               "Label:over { animation-index: 1.5; horizontal-alignment: center;"
                               "  vertical-alignment: middle; picture-includes-margin: 1 }\n"
                               "Label:down { animation-index: 3px; horizontal-alignment: 5; background-color: 7 }\n"
                               "Label:focus { animation-index: no; picture-includes-margin: no;"
                               "  picture-displacement: no; background-color: no }\n"
                               "Label { relative-left: 4; relative-top: 5 }\n"));
  TestChain chain("Label");
  StylePaintTable table;
  table.build(sheet, chain.subject());

  const auto none = statesOf(0);
  const auto over = statesOf(1u << tStateSelector::eOver);
  const auto down = statesOf(1u << tStateSelector::eDown);
  const auto focus = statesOf(1u << tStateSelector::eFocus);
  EXPECT_EQ(table.animationIndex(none), 2);
  EXPECT_EQ(table.animationIndex(over), 2); // a float is no index
  EXPECT_EQ(table.animationIndex(down), 2); // nor an int in pixels
  EXPECT_EQ(table.animationIndex(focus), 0);
  EXPECT_EQ(table.horizontalAlignment(none), uint32_t{eAlignRight});
  EXPECT_EQ(table.horizontalAlignment(over), uint32_t{eAlignCenter});
  EXPECT_EQ(table.horizontalAlignment(down), uint32_t{eAlignRight});
  EXPECT_EQ(table.verticalAlignment(none), uint32_t{eAlignBottom});
  EXPECT_EQ(table.verticalAlignment(over), uint32_t{eAlignLeft}); // an unknown text
  EXPECT_TRUE(table.pictureIncludesMargin(none));
  EXPECT_TRUE(table.pictureIncludesMargin(over));
  EXPECT_FALSE(table.pictureIncludesMargin(focus));
  // The displacement comes from relative-left and relative-top, which sit in a later plain Label
  // rule and are still picked up.
  EXPECT_EQ(table.pictureDisplacement(none), (tPoint{4, 5}));
  EXPECT_EQ(table.pictureDisplacement(focus), (tPoint{0, 0}));
  // Colour entries start at eFirstColor and follow the role order. The down rule's int 7 is not a
  // colour, so only focus's "no" counts as an entry.
  EXPECT_EQ(table.entryCount(size_t{StylePaintTable::eFirstColor} + eBackgroundColorRole), 1u);
  // With no state set, the focus "no" does not apply and no other entry exists, so the colour is
  // 0.
  EXPECT_EQ(table.color(eBackgroundColorRole, chain.subject()), 0u);
  EXPECT_EQ(table.textDisplacement(none), (tPoint{0, 0}));
  EXPECT_FALSE(table.picture(none));
}

// No entry without states means 0 is returned, which tests as false and leaves the choice to the
// painter.
TEST(StylePaintTable, AlignmentWithoutEntryIsThePaintersDefault)
{
  StyleSheet sheet;
  ASSERT_TRUE(sheet.loadString("Label:over { vertical-alignment: top }"));
  TestChain chain("Label");
  StylePaintTable table;
  table.build(sheet, chain.subject());
  EXPECT_FALSE(table.horizontalAlignment(statesOf(0)));
  EXPECT_FALSE(table.verticalAlignment(statesOf(0)));
  EXPECT_EQ(table.verticalAlignment(statesOf(1u << tStateSelector::eOver)), uint32_t{eAlignTop});
}

TEST(AlignmentCodes, TextsToCodes)
{
  // Only exact lower-case texts are known. "Right" falls back to the same code as "left", and in
  // the vertical list "middle" gets that code too.
  EXPECT_EQ(horizontalAlignmentCode("left"), 0x1000u);
  EXPECT_EQ(horizontalAlignmentCode("right"), 0x1u);
  EXPECT_EQ(horizontalAlignmentCode("center"), 0u);
  EXPECT_EQ(horizontalAlignmentCode("Right"), 0x1000u);
  EXPECT_EQ(verticalAlignmentCode("top"), 0x100u);
  EXPECT_EQ(verticalAlignmentCode("bottom"), 0x10u);
  EXPECT_EQ(verticalAlignmentCode("center"), 0u);
  EXPECT_EQ(verticalAlignmentCode("middle"), 0x1000u);
}

// Palette entries are read from the chain's Root element, not from the label: the label's own
// palette2-color3 must not win.
TEST(StylePaintTable, PalettesAreLookedUpOnTheRoot)
{
  StyleSheet sheet;
  ASSERT_TRUE(sheet.loadString("*.Root { palette2-color3: #0000AA; palette2-color5: no }\n"
                               "Label { palette2-color3: #0000BB }\n"
                               "Label { background-color: #000011; background-color-palette: 2;"
                               "  foreground-border-color-palette: 2 }\n"
                               "Label:over { background-color-palette: 0 }\n"));
  struct tCase {
    const char* chain;
    eColorRole role;
    int index;
    uint32_t expected;
  };
  const tCase cases[] = {
      {"Bar.Root > Bar > Label", eBackgroundColorRole, 3, 0xFF0000AA}, // the root's entry, not the label's
      {"Bar.Root > Bar > Label", eBackgroundColorRole, 4, 0xFF000011}, // no entry: the role's colour
      {"Bar.Root > Bar > Label", eBackgroundColorRole, 5, 0},          // "no" is transparent
      {"Bar.Root > Bar > Label:over", eBackgroundColorRole, 3, 0xFF000011},
      {"Bar > Label", eBackgroundColorRole, 3, 0xFF000011},            // a root without palette entries
      {"Bar.Root > Label", eForegroundBorderColorRole, 3, 0xFF0000AA}, // colour 0 as the default
      {"Bar.Root > Label", eForegroundBorderColorRole, 4, 0},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.chain);
    TestChain chain(c.chain);
    StylePaintTable table;
    table.build(sheet, chain.subject());
    EXPECT_EQ(table.color(c.role, chain.subject(), c.index), c.expected);
  }
  // The property name is built from the palette number and the colour index.
  EXPECT_EQ(paletteEntryProperty(2, 3), InternedName("palette2-color3"));
}

} // namespace
