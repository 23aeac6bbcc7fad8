/*
 * Holds one sheet's compiled rules and answers property lookups for elements. addRule keeps each
 * rule in a deque and inserts a pointer to it into its property's sorted list. candidates filters
 * that list once per element and property by type, class, id and ancestors, and lookup and
 * matchingRules then test only attributes and states on the cached result. Every sheet registers
 * itself in a never-freed set, so one element can be forgotten in all of them. The font hinting
 * switch is one value shared by every sheet.
 */
#include "trellis/style/StyleSheet.h"

#include "trellis/IResourceManager.h"
#include "trellis/style/SelectorMatcher.h"
#include "trellis/style/StyleParser2.h"

#include <algorithm>
#include <set>

namespace Kelo::Trellis {

namespace {

// Every sheet that exists, so that an element's entries can be discarded everywhere.
// Never destroyed: objects with static storage may still remove themselves at exit, and the
// order of static destructors would otherwise decide whether the registry is still there.
std::set<StyleSheet*>& liveSheets()
{
  static auto* sheets = new std::set<StyleSheet*>;
  return *sheets;
}

// Shared by every sheet and read each time defaultFontDescription builds a descriptor.
bool fontHintingSwitch = false;

bool hasAttributes(const tSelectorEntry& entry)
{
  return !entry.attributes.empty();
}

} // namespace

StyleSheet::StyleSheet(IStyleResources* resources) : m_resources(resources)
{
  // Registered so that forgetElementInAllSheets reaches this sheet; the destructor removes it
  // again before the pointer would dangle.
  liveSheets().insert(this);
}

StyleSheet::~StyleSheet()
{
  liveSheets().erase(this);
}

bool StyleSheet::load(const std::string& name)
{
  bool replaced = false;
  std::shared_ptr<Orbis::Stream> stream =
      m_resources ? m_resources->getResourceStream(name, IResourceManager::eStyleSheet, true) : nullptr;
  if (stream) {
    StyleParser2 parser(this, m_resources);
    // compile runs only on a successful parse, so a failed parse leaves the previous rules, and
    // the addresses of their values, untouched.
    if (parser.parseStream(*stream, name)) {
      compile(parser);
      replaced = true;
    }
  }
  m_candidates.clear();
  return replaced;
}

bool StyleSheet::loadString(const char* text)
{
  StyleParser2 parser(this, m_resources);
  bool replaced = false;
  if (parser.processString(text)) {
    compile(parser);
    replaced = true;
  }
  m_candidates.clear();
  return replaced;
}

void StyleSheet::addRule(std::shared_ptr<const tSelector> selector, InternedName property, tPropertyValue value)
{
  // Rules live in a deque: emplace_back never moves existing elements, so the pointers held in
  // m_rules and in the candidate cache stay valid until clearRules.
  StyleRule& rule = m_ruleStorage.emplace_back();
  // Specificity and the attribute flags are computed before the selector is moved into the rule,
  // while the parameter still owns it.
  rule.specificity = selectorSpecificity(*selector);
  rule.subjectHasAttributes = hasAttributes(selector->subject);
  rule.ancestorsHaveAttributes = std::any_of(selector->ancestors.begin(), selector->ancestors.end(), hasAttributes);
  rule.selector = std::move(selector);
  rule.property = property;
  rule.value = std::move(value);

  // Before the first rule of lower specificity: equal specificities keep the order added.
  tRules& list = m_rules[property];
  // upper_bound stops at the first rule of strictly lower specificity: with a list of 0x10000,
  // 0x100, 0x100 and 1, a new 0x100 rule lands at index 3, after both existing 0x100 rules.
  const auto position =
      std::upper_bound(list.begin(), list.end(), rule.specificity,
                       [](uint32_t specificity, const StyleRule* other) { return specificity > other->specificity; });
  list.insert(position, &rule);
  ++m_ruleCount;
  // The property's id index stores positions in this list, and the insert has just shifted them,
  // so the index is dropped and idIndex rebuilds it on its next call.
  m_idIndexes.erase(property);
}

void StyleSheet::clearRules()
{
  m_rules.clear();
  m_idIndexes.clear();
  // m_rules and the cache point into this storage, so all of them are cleared together.
  m_ruleStorage.clear();
  m_ruleCount = 0;
  m_candidates.clear();
}

const StyleSheet::tRules& StyleSheet::rules(InternedName property) const
{
  // A static empty list lets an unknown property be answered with a reference.
  static const tRules none;
  auto found = m_rules.find(property);
  return found == m_rules.end() ? none : found->second;
}

const StyleSheet::tIdIndex& StyleSheet::idIndex(InternedName property, const tRules& list)
{
  // The index is built only when this property has none stored, that is, on the first request
  // after its rules changed.
  auto [entry, inserted] = m_idIndexes.try_emplace(property);
  if (inserted) {
    // Positions go up in each group, which the merge in candidates relies on. For subject ids a,
    // none, b, a the result is byId a = {0, 3}, byId b = {2} and withoutId = {1}.
    for (uint32_t position = 0; position < list.size(); ++position) {
      const InternedName id = list[position]->selector->subject.id;
      if (id.empty())
        entry->second.withoutId.push_back(position);
      else
        entry->second.byId[id].push_back(position);
    }
  }
  return entry->second;
}

const StyleSheet::tRules& StyleSheet::candidates(const IStyleElement& element, InternedName property)
{
  // The element's map is created on first use and stays until forgetElement or a clear of the
  // cache.
  tCandidates& byProperty = m_candidates[&element];
  auto found = byProperty.find(property);
  // A cached list, even an empty one, is reused without matching again.
  if (found != byProperty.end())
    return found->second;
  // The empty list is stored before the checks, so a property without rules is also cached as
  // having no candidates.
  tRules& candidates = byProperty[property];
  auto rulesOfProperty = m_rules.find(property);
  if (rulesOfProperty == m_rules.end())
    return candidates;
  const tRules& list = rulesOfProperty->second;

  // Merge the rules of the element's id with those without an id, keeping resolution order.
  const tIdIndex& index = idIndex(property, list);
  static const std::vector<uint32_t> none;
  const InternedName id = element.styleId();
  // An element without an id only meets rules without an id.
  auto withId = id.empty() ? index.byId.end() : index.byId.find(id);
  const std::vector<uint32_t>& named = withId == index.byId.end() ? none : withId->second;
  const std::vector<uint32_t>& anonymous = index.withoutId;
  size_t a = 0, n = 0;
  while (a < anonymous.size() || n < named.size()) {
    // Takes the smaller position first: with anonymous {1} and named {0, 3} the rules are visited
    // at 0, 1 and 3, the same order as in the list.
    const bool takeNamed = a == anonymous.size() || (n < named.size() && named[n] < anonymous[a]);
    const StyleRule* rule = list[takeNamed ? named[n++] : anonymous[a++]];
    // The false argument leaves attribute conditions out of the match; lookup and matchingRules
    // test them on every call instead of trusting the cache.
    if (SelectorMatcher::matches(*rule->selector, element, false))
      candidates.push_back(rule);
  }
  return candidates;
}

namespace {

// A candidate already matches without attribute conditions; only those remain to be tested.
bool attributesMatch(const StyleRule& rule, const IStyleElement& element)
{
  // Ancestor attribute conditions can only be checked by a full match, which tests the rest of the
  // selector again. Otherwise only the subject's own attribute conditions remain, and there is
  // nothing to test when it has none.
  if (rule.ancestorsHaveAttributes)
    return SelectorMatcher::matches(*rule.selector, element, true);
  return !rule.subjectHasAttributes || SelectorMatcher::attributesHold(rule.selector->subject.attributes, element);
}

} // namespace

const tPropertyValue* StyleSheet::lookup(const IStyleElement& element, InternedName property)
{
  const tRules& list = candidates(element, property);
  if (list.empty())
    return nullptr;
  // States are read once per lookup. Because the list is already in resolution order, the first
  // rule whose states and attributes hold gives the value.
  const IStyleElement::tStates states = element.styleStates();
  for (const StyleRule* rule : list) {
    if (SelectorMatcher::statesHold(rule->selector->states, states) && attributesMatch(*rule, element))
      return &rule->value;
  }
  return nullptr;
}

StyleSheet::tRules StyleSheet::matchingRules(const IStyleElement& element, InternedName property)
{
  tRules matching;
  // State conditions are not checked here, so the result includes rules that apply only in other
  // states.
  for (const StyleRule* rule : candidates(element, property)) {
    if (attributesMatch(*rule, element))
      matching.push_back(rule);
  }
  return matching;
}

void StyleSheet::forgetElement(const IStyleElement* element)
{
  m_candidates.erase(element);
}

void StyleSheet::forgetElementInAllSheets(const IStyleElement* element)
{
  // Reaches every registered sheet, including sheets the element never used; erasing an element
  // without an entry does nothing.
  for (StyleSheet* sheet : liveSheets())
    sheet->forgetElement(element);
}

std::shared_ptr<Facet::Font> StyleSheet::defaultFont()
{
  return m_resources ? m_resources->findFont(defaultFontDescription()) : nullptr;
}

Facet::FontDescription StyleSheet::defaultFontDescription()
{
  Facet::FontDescription description;
  // The compiler compares each style's font settings against these values to decide whether the
  // style gets its own font rule.
  description.resourceId = 1;
  description.size = 12;
  // The switch is read now, so descriptors built before a later setFontHinting keep their old
  // flags.
  description.styleFlags = fontHintingSwitch ? uint32_t{eHinting} : 0u;
  return description;
}

void StyleSheet::setFontHinting(bool hinting)
{
  // Only descriptors made afterwards see the change; rules already compiled keep the fonts they
  // were built with.
  fontHintingSwitch = hinting;
}

bool StyleSheet::fontHinting()
{
  return fontHintingSwitch;
}

} // namespace Kelo::Trellis
