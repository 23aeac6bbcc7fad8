/*
 * Turns parser results into short strings so tests can compare them as text. describeStyles walks
 * each parsed style, joining its selectors with describeSelector and its declarations with
 * describeValue. describeSelector in turn uses describeEntry for the subject and for each
 * ancestor.
 */
#include "tests/trellis/style/ParserTestSupport.h"

#include <fmt/format.h>

namespace Kelo::Trellis::Test {

std::string describeEntry(const tSelectorEntry& entry)
{
  // An empty type is written as "*", so an entry with only a class reads "*.Class".
  std::string text = entry.type.empty() ? "*" : entry.type.text();
  if (!entry.styleClass.empty()) {
    text += "." + entry.styleClass.text();
  }
  if (!entry.id.empty()) {
    text += "#" + entry.id.text();
  }
  // Sorted by name so that the text does not depend on the handle order.
  std::map<std::string, std::map<AttibuteSelector::eRule, std::string>> attributes;
  for (const auto& [name, rules] : entry.attributes) {
    attributes[name.text()] = rules;
  }
  // Indexed by the attribute rule; the first two rules print no operator.
  static const char* const operators[] = {"", "", "=", "^=", "$=", "*=", "!="};
  for (const auto& [name, rules] : attributes) {
    for (const auto& [rule, value] : rules) {
      // A name with several rules prints one bracket per rule, ordered by rule.
      text += fmt::format("[{}{}{}]", name, operators[rule], value);
    }
  }
  return text;
}

std::string describeSelector(const tSelector& selector)
{
  // The names must stay in the order of tStateSelector's indices, because the loop below indexes
  // both with the same number.
  static const char* const states[] = {"enabled", "selected", "down", "over", "focus", "input", "dormant"};
  std::string text = describeEntry(selector.subject);
  for (size_t index = 0; index < tStateSelector::eStateCount; ++index) {
    if (selector.states.conditions[index] != tStateSelector::eDontCare) {
      // The condition is printed as its number, which gives forms such as ":over=1" or
      // ":enabled=0".
      text += fmt::format(":{}={}", states[index], selector.states.conditions[index]);
    }
  }
  for (const auto& ancestor : selector.ancestors) {
    text += " < " + describeEntry(ancestor) + (ancestor.direct ? " (direct)" : "");
  }
  return text;
}

std::string describeValue(const tPropertyValue& value)
{
  std::string text;
  switch (value.kind()) {
  case tPropertyValue::eFloat: text = fmt::format("float {}", std::get<float>(value.value)); break;
  case tPropertyValue::eUnsigned: text = fmt::format("unsigned {:08X}", std::get<uint32_t>(value.value)); break;
  case tPropertyValue::eInt: text = fmt::format("int {}", std::get<int32_t>(value.value)); break;
  case tPropertyValue::eBool: text = std::get<bool>(value.value) ? "bool true" : "bool false"; break;
  case tPropertyValue::eString: text = "text '" + std::get<std::string>(value.value) + "'"; break;
  // Other kinds print only their kind number, so any value of such a kind looks the same.
  default: text = fmt::format("kind {}", value.kind()); break;
  }
  // Every value ends with its unit as a number; the skin test's expected texts depend on this
  // exact form.
  return text + fmt::format(" unit {}", static_cast<int>(value.unit));
}

std::vector<std::string> describeStyles(const StyleParser2& parser)
{
  std::vector<std::string> list;
  for (const auto& style : parser.styles()) {
    std::string text;
    for (const auto& selector : style.selectors) {
      // A style with several selectors lists them comma-separated, in parse order.
      text += (text.empty() ? "" : ", ") + describeSelector(selector);
    }
    text += " {";
    for (const auto& declaration : style.declarations) {
      // Declarations keep their parse order, so duplicate names appear more than once.
      text += " " + declaration.name.text() + "=" + describeValue(declaration.value) + ";";
    }
    list.push_back(text + " }");
  }
  return list;
}

} // namespace Kelo::Trellis::Test
