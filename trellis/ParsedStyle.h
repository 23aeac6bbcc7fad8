#pragma once
// What the parser hands to the style compiler: one style's selectors and declarations, both in
// source order.

#include "trellis/InternedName.h"
#include "trellis/PropertyValue.h"
#include "trellis/Selector.h"

#include <vector>

namespace Kelo::Trellis {

struct tDeclaration {
  InternedName name;
  tPropertyValue value;
};

struct tParsedStyle {
  std::vector<tSelector> selectors;
  std::vector<tDeclaration> declarations;
};

} // namespace Kelo::Trellis
