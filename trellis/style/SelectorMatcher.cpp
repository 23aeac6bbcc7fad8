/*
 * Decides whether a selector record applies to an element. entryMatches checks one simple selector
 * against one element through its id, class, type and, when asked, its attribute conditions.
 * matches applies entryMatches to the subject; ancestorsMatch then walks styleParent links upwards
 * for the ancestor entries, restarting from higher starts when that is allowed. States are not
 * part of matches: statesHold compares a selector's state conditions against a state bitset on its
 * own.
 */
#include "trellis/style/SelectorMatcher.h"

#include <string>
#include <string_view>

namespace Kelo::Trellis::SelectorMatcher {

namespace {

// The type "tree" matches "tree" and "tree<Bar>"; "tree<Bar>" only itself.
bool typeMatches(InternedName selectorType, InternedName elementType)
{
  if (selectorType.empty() || selectorType == elementType)
    return true;
  const std::string& text = elementType.text();
  // Only the text before the first '<' is compared, e.g. selector "tree" against element
  // "tree<Bar>" compares "tree" with "tree".
  const size_t bracket = text.find('<');
  return bracket != std::string::npos && std::string_view(text).substr(0, bracket) == selectorType.text();
}

bool conditionTextIsTrue(const std::string& text)
{
  return text == "true" || text == "yes";
}

// "!=" is inequality, as a sheet's author reads it; like every condition it fails when the
// element has no such attribute.
bool textConditionHolds(AttibuteSelector::eRule rule, std::string_view attribute, std::string_view text)
{
  switch (rule) {
  case AttibuteSelector::eEqual: return attribute == text;
  case AttibuteSelector::eBeginsWith: return attribute.starts_with(text);
  case AttibuteSelector::eEndsWith: return attribute.ends_with(text);
  case AttibuteSelector::eContains: return attribute.find(text) != std::string_view::npos;
  case AttibuteSelector::eNotEqual: return attribute != text;
  }
  // Reached only for a rule value outside the five enumerators.
  return false;
}

bool boolConditionHolds(AttibuteSelector::eRule rule, bool attribute, const std::string& text)
{
  // Any text other than "true" or "yes" counts as false. E.g. [isHorizontal!=no] holds for a
  // horizontal element, because wanted is false and the attribute is true.
  const bool wanted = conditionTextIsTrue(text);
  return rule == AttibuteSelector::eNotEqual ? attribute != wanted : attribute == wanted;
}

// One attribute name's conditions (one per operator) against the element.
bool attributeHolds(InternedName name, const std::map<AttibuteSelector::eRule, std::string>& conditions,
                    const IStyleElement& element)
{
  static const InternedName getClass("getClass");
  static const InternedName getStyle("getStyle");
  static const InternedName getId("getId");
  static const InternedName isHorizontal("isHorizontal");

  // The element's own attribute comes first, so an application attribute named "getId" shadows the
  // built-in one.
  const std::string* text = element.styleAttribute(name);
  if (text == nullptr) {
    if (name == getClass)
      text = &element.styleTypeName().text();
    else if (name == getStyle)
      text = &element.styleClass().text();
    else if (name == getId)
      text = &element.styleId().text();
  }
  if (text != nullptr) {
    for (const auto& [rule, conditionText] : conditions) {
      if (!textConditionHolds(rule, *text, conditionText))
        return false;
    }
    return true;
  }
  // isHorizontal is tried only when the element has no text attribute of that name. An element
  // without the built-in attribute fails every condition on it.
  if (name == isHorizontal) {
    const std::optional<bool> horizontal = element.styleIsHorizontal();
    if (!horizontal)
      return false;
    for (const auto& [rule, conditionText] : conditions) {
      if (!boolConditionHolds(rule, *horizontal, conditionText))
        return false;
    }
    return true;
  }
  return false;
}

// One attempt with the cursor starting at `start`: each entry, nearest first, is looked for
// above the previous match; a direct entry must be found one step up.
bool ancestorsMatchFrom(const std::vector<tAncestor>& ancestors, const IStyleElement& start, bool withAttributes)
{
  const IStyleElement* cursor = &start;
  for (const tAncestor& entry : ancestors) {
    // A non-direct entry takes the nearest matching ancestor. A mismatch further up is not retried
    // here; ancestorsMatch retries by starting again higher.
    for (;;) {
      cursor = cursor->styleParent();
      if (cursor == nullptr)
        return false;
      if (entryMatches(entry, *cursor, withAttributes))
        break;
      if (entry.direct)
        return false;
    }
  }
  return true;
}

} // namespace

bool entryMatches(const tSelectorEntry& entry, const IStyleElement& element, bool withAttributes)
{
  // Id and class are compared as interned handles; only the type check may fall back to comparing
  // text.
  if (!entry.id.empty() && entry.id != element.styleId())
    return false;
  if (!entry.styleClass.empty() && entry.styleClass != element.styleClass())
    return false;
  if (!typeMatches(entry.type, element.styleTypeName()))
    return false;
  return !withAttributes || entry.attributes.empty() || attributesHold(entry.attributes, element);
}

bool ancestorsMatch(const tSelector& selector, const IStyleElement& element, bool withAttributes)
{
  if (selector.ancestors.empty())
    return true;
  // A failed attempt starts again one level higher, unless the nearest entry must be the
  // element's own parent.
  const bool restartable = !selector.ancestors.front().direct;
  // E.g. ancestors [B, A(direct)] from "A > B C": if A is not the parent of the nearest B, later
  // attempts start at higher elements and can reach a B further up.
  for (const IStyleElement* start = &element; start != nullptr; start = start->styleParent()) {
    if (ancestorsMatchFrom(selector.ancestors, *start, withAttributes))
      return true;
    // When the nearest entry is direct, every start above the element would skip the element's own
    // parent, so a single attempt settles the match.
    if (!restartable)
      return false;
  }
  return false;
}

bool matches(const tSelector& selector, const IStyleElement& element, bool withAttributes)
{
  return entryMatches(selector.subject, element, withAttributes) && ancestorsMatch(selector, element, withAttributes);
}

bool attributesHold(const tAttributeConditions& conditions, const IStyleElement& element)
{
  for (const auto& [name, byRule] : conditions) {
    if (!attributeHolds(name, byRule, element))
      return false;
  }
  return true;
}

bool statesHold(const tStateSelector& states, const IStyleElement::tStates& elementStates)
{
  for (size_t index = 0; index < tStateSelector::eStateCount; ++index) {
    const uint8_t condition = states.conditions[index];
    // E.g. a down condition of eSet fails when bit eDown is clear; eDontCare entries never fail.
    if (condition != tStateSelector::eDontCare && elementStates.test(index) != (condition == tStateSelector::eSet))
      return false;
  }
  return true;
}

} // namespace Kelo::Trellis::SelectorMatcher
