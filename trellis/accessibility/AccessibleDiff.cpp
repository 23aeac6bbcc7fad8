#include "trellis/accessibility/AccessibleChange.h"

#include <algorithm>
#include <bit>

namespace Kelo::Trellis {

namespace {
using Kind = tAccessibleChange::eKind;

tAccessibleChange make(Kind kind, uint32_t node)
{
  tAccessibleChange change;
  change.kind = kind;
  change.node = node;
  return change;
}

bool contains(const std::vector<uint32_t>& ids, uint32_t id)
{
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void diffChildren(uint32_t parent, const std::vector<uint32_t>& before, const std::vector<uint32_t>& after,
                  bool removals, std::vector<tAccessibleChange>& changes)
{
  if (removals) {
    // From the end, so that each reported index is still right when the removal is applied.
    for (size_t i = before.size(); i-- > 0;)
      if (!contains(after, before[i])) {
        changes.push_back(make(Kind::eChildRemoved, parent));
        changes.back().child = before[i];
        changes.back().index = int32_t(i);
      }
    return;
  }
  for (size_t i = 0; i < after.size(); ++i)
    if (!contains(before, after[i])) {
      changes.push_back(make(Kind::eChildAdded, parent));
      changes.back().child = after[i];
      changes.back().index = int32_t(i);
    }
}

void diffNode(const tAccessibleNode& before, const tAccessibleNode& after, std::vector<tAccessibleChange>& changes)
{
  if (before.name != after.name) {
    changes.push_back(make(Kind::eNameChanged, after.id));
    changes.back().oldText = before.name;
    changes.back().newText = after.name;
  }
  uint32_t flipped = (before.states ^ after.states) & kReportedAccessibleStates;
  while (flipped != 0) {
    const uint32_t bit = flipped & (~flipped + 1);
    flipped &= ~bit;
    changes.push_back(make(Kind::eStateChanged, after.id));
    changes.back().state = bit;
    changes.back().on = after.has(bit);
  }
  if (before.text != after.text) {
    changes.push_back(make(Kind::eTextChanged, after.id));
    changes.back().oldText = before.text;
    changes.back().newText = after.text;
    if (after.liveness != eAccessibleLiveness::eOff && !after.text.empty()) {
      changes.push_back(make(Kind::eAnnouncement, after.id));
      changes.back().newText = after.text;
      changes.back().liveness = after.liveness;
    }
  }
  const double oldValue = before.value ? before.value->current : 0;
  if (after.value && (!before.value || oldValue != after.value->current)) {
    changes.push_back(make(Kind::eValueChanged, after.id));
    changes.back().newText = after.valueText;
  }
}
} // namespace

std::vector<tAccessibleChange> diffAccessibleNodes(const AccessibleNodes& before, const AccessibleNodes& after)
{
  std::vector<tAccessibleChange> changes;
  // Every removal before any addition, so that an object moving to another parent is never under
  // two at once.
  for (const bool removals : {true, false})
    for (const auto& [id, node] : after) {
      const auto old = before.find(id);
      if (old != before.end())
        diffChildren(id, old->second.children, node.children, removals, changes);
    }
  for (const auto& [id, node] : after) {
    const auto old = before.find(id);
    if (old != before.end())
      diffNode(old->second, node, changes);
  }
  return changes;
}

} // namespace Kelo::Trellis
