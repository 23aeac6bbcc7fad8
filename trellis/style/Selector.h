#pragma once
// Selector records as the matcher consumes them: the subject first, then its ancestors nearest
// first, because matching walks from the widget upwards.

#include "trellis/style/InternedName.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kelo::Trellis {

struct AttibuteSelector {
  enum eRule : uint32_t {
    eEqual = 2,      // "="
    eBeginsWith = 3, // "^="
    eEndsWith = 4,   // "$="
    eContains = 5,   // "*="
    eNotEqual = 6,   // "!="
  };
};

// Per attribute name and operator one text; a later condition replaces an earlier one.
using tAttributeConditions = std::map<InternedName, std::map<AttibuteSelector::eRule, std::string>>;

struct tStateSelector {
  // The fixed order of the seven widget states.
  enum eState : size_t { eEnabled, eSelected, eDown, eOver, eFocus, eInput, eDormant, eStateCount };
  enum eCondition : uint8_t { eClear = 0, eSet = 1, eDontCare = 2 };

  std::array<uint8_t, eStateCount> conditions{eDontCare, eDontCare, eDontCare, eDontCare,
                                              eDontCare, eDontCare, eDontCare};

  // The state's index for a name of the selector language ("enabled", ...), or eStateCount.
  static size_t stateIndex(const std::string& name);
  bool operator==(const tStateSelector&) const = default;
};

// Type, class and id of one simple selector; an empty name means "any".
struct tSelectorEntry {
  InternedName type;
  InternedName styleClass;
  InternedName id;
  tAttributeConditions attributes;
};

struct tAncestor : tSelectorEntry {
  // This entry must be the immediate parent of the entry to its right (or of the subject).
  bool direct = false;
};

struct tSelector {
  tSelectorEntry subject;
  tStateSelector states;
  std::vector<tAncestor> ancestors; // nearest first
  std::string sourceName;
  int line = 0; // where the style's selector list begins
};

} // namespace Kelo::Trellis
