#include "trellis/style/StyleRule.h"

namespace Kelo::Trellis {

namespace {

uint32_t entrySpecificity(const tSelectorEntry& entry)
{
  uint32_t specificity = 0;
  if (!entry.id.empty())
    specificity += 0x1000000u;
  if (!entry.styleClass.empty())
    specificity += 0x10000u;
  // The conditions are keyed by attribute name, so each name counts once however many
  // operators it carries.
  specificity += 0x10u * static_cast<uint32_t>(entry.attributes.size());
  if (!entry.type.empty())
    specificity += 1u;
  return specificity;
}

} // namespace

uint32_t selectorSpecificity(const tSelector& selector)
{
  uint32_t specificity = entrySpecificity(selector.subject);
  for (uint8_t condition : selector.states.conditions) {
    if (condition != tStateSelector::eDontCare)
      specificity += 0x100u;
  }
  for (const tAncestor& ancestor : selector.ancestors)
    specificity += entrySpecificity(ancestor);
  return specificity;
}

} // namespace Kelo::Trellis
