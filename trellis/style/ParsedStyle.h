#pragma once
// What the parser hands to the style compiler: one style's selectors and declarations, both in
// source order.

#include "trellis/style/InternedName.h"
#include "trellis/style/PropertyValue.h"
#include "trellis/style/Selector.h"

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
