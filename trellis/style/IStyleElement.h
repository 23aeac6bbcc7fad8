#pragma once
// What selector matching needs to know of an element of the widget tree. Widgets implement it;
// style tests implement it with plain records, so matching never waits for the widget tree.

#include "trellis/style/InternedName.h"
#include "trellis/style/Selector.h"

#include <bitset>
#include <optional>
#include <string>

namespace Kelo::Trellis {

class StyleSheet;

class IStyleElement {
public:
  // One bit per state, indexed by tStateSelector::eState.
  using tStates = std::bitset<tStateSelector::eStateCount>;

  virtual ~IStyleElement() = default;

  // The type name ("Bar", "Button", "tree<Bar>", ...).
  virtual InternedName styleTypeName() const = 0;
  virtual InternedName styleId() const = 0;
  virtual InternedName styleClass() const = 0;
  // The application's own text attribute of that name, or null when the element has none.
  virtual const std::string* styleAttribute(InternedName name) const = 0;
  // The built-in bool attribute "isHorizontal": empty when the element has no such attribute.
  virtual std::optional<bool> styleIsHorizontal() const { return std::nullopt; }
  // The seven states as they hold now.
  virtual tStates styleStates() const = 0;
  // The parent element, or null for a root.
  virtual const IStyleElement* styleParent() const = 0;
  // The root of the element's window tree (palette entries are looked up there); the element
  // itself when it has no parent.
  virtual const IStyleElement* styleRoot() const
  {
    const IStyleElement* element = this;
    while (const IStyleElement* parent = element->styleParent())
      element = parent;
    return element;
  }
  // The sheet the element resolves its properties in: its pane's own, or null for the global one.
  virtual StyleSheet* styleSheet() const { return nullptr; }
};

} // namespace Kelo::Trellis
