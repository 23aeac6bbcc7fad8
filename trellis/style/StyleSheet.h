#pragma once
// A compiled style sheet: rules indexed by property name, each list in resolution order
// (descending specificity, ties in the order added), and a per-element cache of the rules whose
// type, class, id and ancestors match, so that a lookup only tests attribute and state
// conditions.
//
// Resolution order, stated once:
//   1. only rules of the property asked for;
//   2. higher specificity first (ids, then classes, then subject states, then attribute
//      names, then types; see selectorSpecificity);
//   3. among equal specificities, the rule added first;
//   4. the first rule whose selector matches the element fully and whose state conditions hold
//      now gives the value.
//
// Elements are keyed by identity. Their cache entries depend on type, class, id and ancestors:
// discard them (forgetElement, for the element and each element of its subtree) when an
// element is destroyed, moves to another parent or pane, or its id or class changes. The whole
// cache is cleared when the sheet is loaded or compiled.
//
// User-interface thread only; nothing is locked.

#include "facet/text/FontDescription.h"
#include "trellis/style/IStyleElement.h"
#include "trellis/style/IStyleResources.h"
#include "trellis/style/InternedName.h"
#include "trellis/style/PropertyValue.h"
#include "trellis/style/StyleRule.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Kelo::Facet {
class Font;
}

namespace Kelo::Trellis {

class StyleParser2;

class StyleSheet {
public:
  using tRules = std::vector<const StyleRule*>;

  // Font style flags of the style-local font descriptor (Facet's flags where they overlap).
  enum eFontFlags : uint32_t { eBold = 1, eItalic = 2, eUnderline = 4, eFamilyName = 8, eHinting = 0x10 };

  // `resources` loads sheets, fonts and pictures; without one, load finds nothing and "font" and
  // "picture" rules are not made.
  explicit StyleSheet(IStyleResources* resources = nullptr);
  ~StyleSheet();
  StyleSheet(const StyleSheet&) = delete;
  StyleSheet& operator=(const StyleSheet&) = delete;

  IStyleResources* resources() const { return m_resources; }

  // Loads the style sheet resource of that name and compiles it. Without a stream, or when the
  // parse fails, the current rules stay. The candidate cache is cleared in every case. True when
  // the rules were replaced.
  bool load(const std::string& name);
  // Parses a text with processString and compiles it (the default sheet, tests). True when the
  // rules were replaced.
  bool loadString(const char* text);
  // Replaces all rules by those of the parser's styles and clears the candidate cache.
  void compile(const StyleParser2& parser);

  // Inserts one rule after every rule of equal or higher specificity.
  void addRule(std::shared_ptr<const tSelector> selector, InternedName property, tPropertyValue value);
  void clearRules();
  // The rules of a property in resolution order (an empty list for an unknown property).
  const tRules& rules(InternedName property) const;
  size_t ruleCount() const { return m_ruleCount; }

  // The value of the first rule that matches the element fully and whose state conditions hold
  // for its states now; null when none does. Valid until the sheet is loaded or compiled again.
  // The typed getters (StyleGetters.h) read through it.
  const tPropertyValue* lookup(const IStyleElement& element, InternedName property);
  // Every rule of the property whose selector matches the element including attribute
  // conditions, state conditions ignored, in resolution order (the paint tables' source).
  tRules matchingRules(const IStyleElement& element, InternedName property);

  // Drops the candidate cache entries of one element (not of its subtree).
  void forgetElement(const IStyleElement* element);
  // The same in every sheet that exists (the global one and any pane's own).
  static void forgetElementInAllSheets(const IStyleElement* element);
  void clearCandidateCache() { m_candidates.clear(); }
  // How many elements have cache entries (tests observe discarding through it).
  size_t cachedElementCount() const { return m_candidates.size(); }

  // The font of the default font descriptor, through the resources; null without resources.
  std::shared_ptr<Facet::Font> defaultFont();
  // Name empty, resource number 1, size 12, flags 0 (plus hinting when the switch is on).
  static Facet::FontDescription defaultFontDescription();
  // The library's hinting switch (off unless set), read by every default font descriptor made
  // afterwards. Kept: the updater's skin is drawn unhinted and never sets it.
  static void setFontHinting(bool hinting);
  static bool fontHinting();

private:
  using tCandidates = std::unordered_map<InternedName, tRules>;

  // Positions in a property's list, split by the subject's id: most rules name one, and an
  // element only needs those of its own id and those without one.
  struct tIdIndex {
    std::unordered_map<InternedName, std::vector<uint32_t>> byId;
    std::vector<uint32_t> withoutId;
  };

  const tIdIndex& idIndex(InternedName property, const tRules& list);

  const tRules& candidates(const IStyleElement& element, InternedName property);

  IStyleResources* m_resources;
  std::deque<StyleRule> m_ruleStorage;
  std::unordered_map<InternedName, tRules> m_rules;
  size_t m_ruleCount = 0;
  std::unordered_map<const IStyleElement*, tCandidates> m_candidates;
  // Built on demand after rules change.
  std::unordered_map<InternedName, tIdIndex> m_idIndexes;
};

} // namespace Kelo::Trellis
