// Lookup as data: a sheet, a chain of elements from the root to the subject, a property, and
// the value expected for the subject.
#include "tests/trellis/style/StyleTestSupport.h"

#include "trellis/style/StyleSheet.h"

#include <gtest/gtest.h>

using namespace Kelo::Trellis;
using Kelo::Trellis::Test::describeLookup;
using Kelo::Trellis::Test::TestChain;

namespace {

// One row: stylesheet text, a chain written root first with > between elements, the property name,
// and the describeLookup text expected for the last element.
struct tLookupCase {
  const char* sheet;
  const char* chain;
  const char* property;
  const char* expected;
};

// The specificity rows give an order of conditions. An id beats a class (Label.c loses to *#A),
// and a class beats the attribute and state conditions. A state beats an attribute (Label:over
// beats Label[a=b]), and an attribute beats an extra type name (Label[a=b] beats Bar Label). In
// selectors a space allows any ancestor and :: needs the direct parent. A tree<Bar> element
// matches tree and tree<Bar> but not Bar. relative-left and relative-top combine into a point
// (left, top), and a non-integer or percent part gives none.
const tLookupCase kLookupCases[] = {
    // Specificity: one more state condition wins; ties go to the rule added first.
    {"Button { x: 1 } Button:over { x: 2 }", "Button:over", "x", "int 2 unit 0"},
    {"Button { x: 1 } Button:over { x: 2 }", "Button", "x", "int 1 unit 0"},
    {"Button { x: 1 } Button { x: 2 }", "Button", "x", "int 1 unit 0"},
    {"*#A Label { x: 1 } Label#B { x: 2 }", "Bar#A > Label#B", "x", "int 1 unit 0"},
    {"Label#B { x: 2 } *#A Label { x: 1 }", "Bar#A > Label#B", "x", "int 2 unit 0"},
    {"Label.c { x: 2 } *#A { x: 1 }", "Label.c#A", "x", "int 1 unit 0"},
    {"Label[a=b] { x: 2 } Label:over { x: 1 }", "Label[a=b]:over", "x", "int 1 unit 0"},
    {"Bar Label { x: 2 } Label[a=b] { x: 1 }", "Bar > Label[a=b]", "x", "int 1 unit 0"},
    {"Label { x: 2 } Bar Label { x: 1 }", "Bar > Label", "x", "int 1 unit 0"},
    {"* { x: 2 } Label { x: 1 }", "Label", "x", "int 1 unit 0"},
    // Descendant and direct-child relations.
    {"Bar Button { x: 1 }", "Bar > Bar > Button", "x", "int 1 unit 0"},
    {"Bar Button { x: 1 }", "Bar > Label > Button", "x", "int 1 unit 0"},
    {"Bar::Button { x: 1 }", "Bar > Button", "x", "int 1 unit 0"},
    {"Bar::Button { x: 1 }", "Bar > Label > Button", "x", "none"},
    {"Bar Button { x: 1 }", "Button", "x", "none"},
    {"tree.Design::Bar { x: 1 }", "tree<Bar>.Design > Bar", "x", "int 1 unit 0"},
    {"tree.Design::Bar { x: 1 }", "tree<Bar> > Bar", "x", "none"},
    {"tree.Design::Bar { x: 1 }", "treeX.Design > Bar", "x", "none"},
    {"tree { x: 1 }", "tree<Bar>", "x", "int 1 unit 0"},
    {"tree<Bar> { x: 1 }", "tree<Bar>", "x", "int 1 unit 0"},
    {"Bar { x: 1 }", "tree<Bar>", "x", "none"},
    // The nearer Label's parent is not Bar.a: only the attempt started one level up matches.
    {"Bar.a::Label Button { x: 1 }", "Bar.a > Label > Bar > Label > Button", "x", "int 1 unit 0"},
    // A direct nearest entry is never retried higher up.
    {"Bar.a::Label::Button { x: 1 }", "Bar.a > Label > Bar > Label > Button", "x", "none"},
    {"Bar#x Label::Button { x: 1 }", "Bar#x > Label > Bar > Label > Button", "x", "int 1 unit 0"},
    // Attribute conditions: own attributes, missing ones, operators.
    {"Label[state=neutral] { x: 1 }", "Label[state=neutral]", "x", "int 1 unit 0"},
    {"Label[state=neutral] { x: 1 }", "Label[state=neutrality]", "x", "none"},
    {"Label[state=neutral] { x: 1 }", "Label", "x", "none"},
    {"Label[state^=neu] { x: 1 }", "Label", "x", "none"},
    {"Label[state^=neu] { x: 1 }", "Label[state=neutrality]", "x", "int 1 unit 0"},
    {"Label[t$=end] { x: 1 }", "Label[t=the end]", "x", "int 1 unit 0"},
    {"Label[t$=end] { x: 1 }", "Label[t=endless]", "x", "none"},
    {"Label[t*=mid] { x: 1 }", "Label[t=amidst]", "x", "int 1 unit 0"},
    {"Label[t!=a] { x: 1 }", "Label[t=b]", "x", "int 1 unit 0"},
    {"Label[t!=a] { x: 1 }", "Label[t=a]", "x", "none"},
    {"Label[t!=a] { x: 1 }", "Label", "x", "none"},
    {"Label[a=p][b=q] { x: 1 }", "Label[a=p]", "x", "none"},
    {"Label[a=p][b=q] { x: 1 }", "Label[a=p][b=q]", "x", "int 1 unit 0"},
    {"Label[t^=a][t$=z] { x: 1 }", "Label[t=abz]", "x", "int 1 unit 0"},
    {"Label[t^=a][t$=z] { x: 1 }", "Label[t=abc]", "x", "none"},
    {"Bar[k=v] Label { x: 1 }", "Bar[k=v] > Label", "x", "int 1 unit 0"},
    {"Bar[k=v] Label { x: 1 }", "Bar > Label", "x", "none"},
    // Built-in attributes, after the element's own.
    {"Bar[isHorizontal=yes] { x: 1 }", "Bar/h", "x", "int 1 unit 0"},
    {"Bar[isHorizontal=true] { x: 1 }", "Bar/h", "x", "int 1 unit 0"},
    {"Bar[isHorizontal=yes] { x: 1 }", "Bar/v", "x", "none"},
    {"Bar[isHorizontal=false] { x: 1 }", "Bar/v", "x", "int 1 unit 0"},
    {"Bar[isHorizontal=no] { x: 1 }", "Bar/v", "x", "int 1 unit 0"},
    {"*[isHorizontal=yes] { x: 1 }", "Label", "x", "none"},
    {"*[isHorizontal=no] { x: 1 }", "Label", "x", "none"},
    {"*[isHorizontal=yes] { x: 1 }", "Bar/v[isHorizontal=yes]", "x", "int 1 unit 0"},
    {"*[getId=real] { x: 1 }", "Label#real", "x", "int 1 unit 0"},
    {"*[getId=real] { x: 1 }", "Label#real[getId=own]", "x", "none"},
    {"*[getClass^=tree] { x: 1 }", "tree<Bar>", "x", "int 1 unit 0"},
    {"*[getStyle=Design] { x: 1 }", "Bar.Design", "x", "int 1 unit 0"},
    {"*[bogus=b] { x: 1 }", "Bar", "x", "none"},
    // States: set, negated, the default sheet's hover colour.
    {"Button:!enabled { x: 1 }", "Button", "x", "int 1 unit 0"},
    {"Button:!enabled { x: 1 }", "Button:enabled", "x", "none"},
    {"Button:selected:over { x: 1 } Button:over { x: 2 }", "Button:over", "x", "int 2 unit 0"},
    {"Button:selected:over { x: 1 } Button:over { x: 2 }", "Button:over:selected", "x", "int 1 unit 0"},
    // Values are answered as written; kinds are the getters' business.
    {"Label { width: 1.5 }", "Label", "width", "float 1.5 unit 0"},
    {"Label { c: #102030 }", "Label", "c", "unsigned FF102030 unit 6"},
    {"Label { v: no }", "Label", "v", "text 'no' unit 5"},
    {"Label { x: 1 }", "Label", "y", "none"},
    // Synthesised displacements.
    {"Label { relative-left: 3 }", "Label", "picture-displacement", "point (3,0) unit 9"},
    {"Label { relative-top: 4px; relative-left: 1 }", "Label", "picture-displacement", "point (1,4) unit 9"},
    {"Label { foreground-relative-top: 2px }", "Label", "text-displacement", "point (0,2) unit 9"},
    {"Label { relative-left: 1.5 }", "Label", "picture-displacement", "none"},
    {"Label { relative-left: 1% }", "Label", "picture-displacement", "none"},
};

TEST(StyleLookup, TableOfSheetsChainsAndValues)
{
  // Each row gets a fresh sheet and freshly built elements, so no cache entry carries over from an
  // earlier row.
  for (const tLookupCase& lookupCase : kLookupCases) {
    // The trace names sheet, chain and property, so a failing row can be found in the table.
    SCOPED_TRACE(std::string(lookupCase.sheet) + "  |  " + lookupCase.chain + "  |  " + lookupCase.property);
    StyleSheet sheet;
    ASSERT_TRUE(sheet.loadString(lookupCase.sheet));
    TestChain chain(lookupCase.chain);
    EXPECT_EQ(describeLookup(sheet.lookup(chain.subject(), InternedName(lookupCase.property))), lookupCase.expected);
    // The second lookup comes from the candidate cache and must agree.
    EXPECT_EQ(describeLookup(sheet.lookup(chain.subject(), InternedName(lookupCase.property))), lookupCase.expected);
  }
}

// Reads back the specificity stored on the single rule each selector creates.
TEST(StyleLookup, SpecificityOfSelectors)
{
  struct tCase {
    const char* selector;
    uint32_t specificity;
  };
  // The two id selectors score alike, which is why the lookup table's rows with *#A Label and
  // Label#B fall back to the rule added first.
  const tCase cases[] = {
      {"*#A Label", 0x1000001},
      {"Label#B", 0x1000001},
      {"tree<Bar>.Design::Bar#widgets Button:selected:over", 0x1010203},
      {"*[a=p][a^=q][b=r]", 0x20},
      {"Bar[a=p] Label[a=p]", 0x22},
      {"*", 0},
      {"Button:!enabled:enabled:bogus", 0x101},
  };
  // Each selector gets its own sheet with one property x, so rules(x) must hold exactly one rule.
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.selector);
    StyleSheet sheet;
    ASSERT_TRUE(sheet.loadString((std::string(c.selector) + " { x: 1 }").c_str()));
    const auto& rules = sheet.rules(InternedName("x"));
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.front()->specificity, c.specificity);
  }
}

// Attributes and states are checked at every lookup. Changing them on an element already in the
// cache takes effect without forgetElement: first 1, then 2 once state=fail is set, then 3 once
// over is set.
TEST(StyleLookup, AttributeAndStateChangesNeedNoCacheDiscard)
{
  StyleSheet sheet;
  ASSERT_TRUE(sheet.loadString("Label { x: 1 } Label[state=fail] { x: 2 } Label:over { x: 3 }"));
  TestChain chain("Bar > Label");
  Kelo::Trellis::Test::TestElement& label = chain.subject();
  const InternedName x("x");
  EXPECT_EQ(describeLookup(sheet.lookup(label, x)), "int 1 unit 0");
  label.attributes[InternedName("state")] = "fail";
  EXPECT_EQ(describeLookup(sheet.lookup(label, x)), "int 2 unit 0");
  label.setState("over", true);
  EXPECT_EQ(describeLookup(sheet.lookup(label, x)), "int 3 unit 0");
}

// Id, class and parent changes do need the element forgotten. After forgetElement the cached
// element count drops from 1 to 0, and the next lookup picks the rule that fits the element's new
// identity. forgetElementInAllSheets serves the same purpose across every sheet.
TEST(StyleLookup, DiscardedEntriesFollowNewIdsClassesAndParents)
{
  StyleSheet sheet;
  ASSERT_TRUE(sheet.loadString("Label { x: 1 } Label#a { x: 2 } Label.c { x: 3 } Panel::Label { x: 4 }"));
  TestChain chain("Bar > Label");
  // A separate chain supplies the Panel element that later becomes the label's parent.
  TestChain panel("Panel");
  Kelo::Trellis::Test::TestElement& label = chain.subject();
  const InternedName x("x");
  EXPECT_EQ(describeLookup(sheet.lookup(label, x)), "int 1 unit 0");
  EXPECT_EQ(sheet.cachedElementCount(), 1u);

  label.id = InternedName("a");
  sheet.forgetElement(&label);
  EXPECT_EQ(sheet.cachedElementCount(), 0u);
  EXPECT_EQ(describeLookup(sheet.lookup(label, x)), "int 2 unit 0");

  // The id is cleared before the class is set, because Label#a would outrank Label.c and hide the
  // class change.
  label.id = InternedName();
  label.styleClassName = InternedName("c");
  StyleSheet::forgetElementInAllSheets(&label);
  EXPECT_EQ(describeLookup(sheet.lookup(label, x)), "int 3 unit 0");

  // The class is cleared too, so only the new Panel parent can select rule 4.
  label.styleClassName = InternedName();
  label.parent = &panel.root();
  sheet.forgetElement(&label);
  EXPECT_EQ(describeLookup(sheet.lookup(label, x)), "int 4 unit 0");
}

// matchingRules filters on attributes but not on states. Label:over is listed though the subject
// is not over, and Label[k=w] is dropped. The order follows specificity: the state rule, then the
// attribute rule, then the plain one.
TEST(StyleLookup, MatchingRulesIncludeAttributesAndIgnoreStates)
{
  StyleSheet sheet;
  ASSERT_TRUE(sheet.loadString("Label { x: 1 } Label:over { x: 2 } Label[k=v] { x: 3 } Label[k=w] { x: 4 }"));
  TestChain chain("Label[k=v]");
  std::vector<std::string> values;
  for (const StyleRule* rule : sheet.matchingRules(chain.subject(), InternedName("x")))
    values.push_back(describeLookup(&rule->value));
  EXPECT_EQ(values, (std::vector<std::string>{"int 2 unit 0", "int 3 unit 0", "int 1 unit 0"}));
}

} // namespace
