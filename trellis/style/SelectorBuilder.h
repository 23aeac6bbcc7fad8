#pragma once
// Collects the simple selectors of one selector as the grammar reads them, left to right, and
// turns the finished chain around into the record the matcher needs.

#include "trellis/style/Selector.h"

#include <string>
#include <vector>

namespace Kelo::Trellis {

class SelectorBuilder {
public:
  void setType(std::string type);
  void setTemplateArgument(std::string argument);
  void setClass(std::string styleClass);
  void setId(std::string id);
  void addAttribute(std::string name, AttibuteSelector::eRule rule, std::string text);
  void addState(bool negated, std::string name);
  // The relation read before the next simple selector.
  void setRelation(bool direct);

  // Appends the simple selector being built to the chain and starts a new one.
  void finishSimpleSelector();
  // Turns a non-empty chain into a record and clears the chain; false when the chain is empty.
  bool finishSelector(const std::string& sourceName, int line, tSelector& record);

  bool chainEmpty() const { return m_chain.empty(); }
  void discardSimpleSelector() { m_current = {}; }
  void discardChain() { m_chain.clear(); }

private:
  struct tSimple {
    std::string type;
    std::string templateArgument;
    std::string styleClass;
    std::string id;
    struct tAttribute {
      std::string name;
      AttibuteSelector::eRule rule;
      std::string text;
    };
    std::vector<tAttribute> attributes;
    std::vector<std::pair<bool, std::string>> states; // (negated, name)
    bool direct = false;                              // relation to the simple selector before this one
  };

  static void fillEntry(const tSimple& simple, tSelectorEntry& entry);

  tSimple m_current;
  std::vector<tSimple> m_chain;
};

} // namespace Kelo::Trellis
