#pragma once
// Matching of selector records against elements of the widget tree, walking from the element
// upwards.

#include "trellis/style/IStyleElement.h"
#include "trellis/style/Selector.h"

namespace Kelo::Trellis::SelectorMatcher {

// Type, class, id and (when asked) attribute conditions of one entry against one element. The
// type "tree" also matches an element whose type name is "tree<Bar>".
bool entryMatches(const tSelectorEntry& entry, const IStyleElement& element, bool withAttributes);

// Subject and ancestors (with the direct flags and restarting from each higher start when the
// nearest ancestor entry is not direct); state conditions are not looked at.
bool matches(const tSelector& selector, const IStyleElement& element, bool withAttributes);
// Only the ancestor entries, from the element's parent upwards.
bool ancestorsMatch(const tSelector& selector, const IStyleElement& element, bool withAttributes);

// Every attribute condition of the entry holds: the element's own text attribute first, then
// the built-in "getClass", "getStyle", "getId" and "isHorizontal".
bool attributesHold(const tAttributeConditions& conditions, const IStyleElement& element);

// Every state condition that is not don't-care equals the element's state.
bool statesHold(const tStateSelector& states, const IStyleElement::tStates& elementStates);

} // namespace Kelo::Trellis::SelectorMatcher
