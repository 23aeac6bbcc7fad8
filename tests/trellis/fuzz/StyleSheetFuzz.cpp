// Fuzz entry point for compiled style sheets: the input is a sheet text (even first byte) or
// the recipe of a generated sheet (odd first byte), parsed, compiled and then looked up for
// every element of a small tree. A lookup must agree with the first matching rule whose states
// hold, with a plain scan of all the property's rules, and with itself after the element's
// cache entries are discarded. Built as a libFuzzer target with KELO_FUZZ and as a corpus
// replay program otherwise.

#include "tests/trellis/style/StyleTestSupport.h"
#include "trellis/paint/StylePaintTable.h"
#include "trellis/style/SelectorMatcher.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/style/StyleParser2.h"
#include "trellis/style/StyleSheet.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kelo::Trellis;

const char* const kTypes[] = {"Bar", "Label", "Button", "tree", "tree<Bar>", "*"};
const char* const kClasses[] = {"", ".Design", ".Root", ".c"};
const char* const kIds[] = {"", "#a", "#b", "#main"};
const char* const kAttributes[] = {"", "[k=v]", "[k^=v]", "[isHorizontal=yes]", "[getId=a]", "[k!=w]", "[k*=x]"};
const char* const kStates[] = {"", ":over", ":!enabled", ":down:focus", ":selected:!over", ":dormant"};
const char* const kRelations[] = {" ", "::", " :: "};
const char* const kProperties[] = {"x",
                                   "background-color",
                                   "font-size",
                                   "image",
                                   "animations",
                                   "fixed-left",
                                   "relative-left",
                                   "horizontal-alignment",
                                   "animation-index",
                                   "palette1-color2",
                                   "background-color-palette",
                                   "font-name",
                                   "font",
                                   "fixed",
                                   "dye-mask"};
const char* const kValues[] = {"1",    "2px",      "1.5", "no", "#102030", "url('a.png')", "center",
                               "true", "rgb(1,2)", "$c",  "-3", "50%",     "bold",         "1"};

template <size_t N> const char* pick(const char* const (&table)[N], uint8_t byte)
{
  return table[byte % N];
}

// Each rule takes eight bytes: up to two simple selectors with a relation, and a declaration.
std::string generatedSheet(const uint8_t* data, size_t size)
{
  std::string sheet = "@define $c rgb(4, 5, 6);\n";
  for (size_t at = 0; at + 8 <= size && at < size_t{8} * 64; at += 8) {
    const uint8_t* b = data + at;
    std::string selector;
    if (b[0] & 0x80)
      selector += std::string(pick(kTypes, b[0])) + pick(kClasses, b[0] >> 3) + pick(kIds, b[0] >> 5) +
                  pick(kRelations, b[1] >> 6);
    selector += std::string(pick(kTypes, b[1])) + pick(kClasses, b[2]) + pick(kIds, b[2] >> 3) +
                pick(kAttributes, b[3]) + pick(kStates, b[4]);
    sheet += selector + " { " + pick(kProperties, b[5]) + ": " + pick(kValues, b[6]) + "; " + pick(kProperties, b[7]) +
             ": " + pick(kValues, b[7] >> 4) + " }\n";
  }
  return sheet;
}

void check(bool condition)
{
  if (!condition)
    std::abort();
}

// The resolution rule without any cache or index: the first rule of the whole list that
// matches fully and whose states hold.
const tPropertyValue* reference(const StyleSheet& sheet, const IStyleElement& element, InternedName property)
{
  for (const StyleRule* rule : sheet.rules(property)) {
    if (SelectorMatcher::statesHold(rule->selector->states, element.styleStates()) &&
        SelectorMatcher::matches(*rule->selector, element, true))
      return &rule->value;
  }
  return nullptr;
}

const tPropertyValue* firstHolding(const StyleSheet::tRules& rules, const IStyleElement& element)
{
  for (const StyleRule* rule : rules) {
    if (SelectorMatcher::statesHold(rule->selector->states, element.styleStates()))
      return &rule->value;
  }
  return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
    return 0;
  const std::string text = (data[0] & 1) ? generatedSheet(data + 1, size - 1)
                                         : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  Test::NoFileStyleResources resources;
  StyleSheet sheet(&resources);
  StyleParser2 parser(&sheet, &resources);
  if (!parser.parseBuffer(text.data(), text.size(), "fuzz.css"))
    return 0;
  sheet.compile(parser);

  Test::TestElement root("tree<Bar>", "main", "Root", nullptr);
  Test::TestElement bar("Bar", "a", "Design", &root);
  Test::TestElement inner("Bar", "", "", &bar);
  Test::TestElement label("Label", "b", "c", &inner);
  Test::TestElement button("Button", "", "", &label);
  root.horizontal = true;
  inner.horizontal = false;
  label.attributes[InternedName("k")] = "vx";
  button.attributes[InternedName("isHorizontal")] = "yes";
  const uint8_t stateBits = data[size - 1];
  unsigned salt = 0;
  for (Test::TestElement* element : {&root, &bar, &inner, &label, &button})
    element->states = IStyleElement::tStates(stateBits ^ (37u * ++salt));

  for (Test::TestElement* element : {&button, &label, &inner, &bar, &root}) {
    for (const char* name : kProperties) {
      const InternedName property(name);
      const tPropertyValue* value = sheet.lookup(*element, property);
      check(value == firstHolding(sheet.matchingRules(*element, property), *element));
      check(value == reference(sheet, *element, property));
      sheet.forgetElement(element);
      check(value == sheet.lookup(*element, property));
    }
    StylePaintTable table;
    table.build(sheet, *element);
    for (size_t role = 0; role < eColorRoleCount; ++role)
      table.color(static_cast<eColorRole>(role), *element, 2);
    table.font(element->styleStates(), nullptr);
    table.horizontalAlignment(element->styleStates());
    bool found = false;
    getStyleInt(sheet, *element, InternedName("x"), 0, &found);
    getStyleColor(sheet, *element, InternedName("background-color"), 0, &found);
    getStyleText(sheet, *element, InternedName("horizontal-alignment"), "", &found);
    getStyleFont(sheet, *element);
  }
  return 0;
}
