#pragma once
// One compiled rule: a selector, the property it sets, the value, and the selector's specificity.
// The selectors of one style are shared by all rules made from its declarations.

#include "trellis/style/InternedName.h"
#include "trellis/style/PropertyValue.h"
#include "trellis/style/Selector.h"

#include <cstdint>
#include <memory>

namespace Kelo::Trellis {

struct StyleRule {
  std::shared_ptr<const tSelector> selector;
  InternedName property;
  tPropertyValue value;
  uint32_t specificity = 0;
  // Whether any entry of the selector (subject, ancestors) carries attribute conditions; rules
  // without them match fully as soon as they are candidates.
  bool subjectHasAttributes = false;
  bool ancestorsHaveAttributes = false;
};

// 0x1000000 per id, 0x10000 per class, 0x100 per state condition of the subject, 0x10 per
// distinct attribute name of each entry, 1 per type that is not "any"; added without carry
// protection, so a part that overflows runs into the next.
uint32_t selectorSpecificity(const tSelector& selector);

} // namespace Kelo::Trellis
