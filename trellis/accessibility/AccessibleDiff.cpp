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

// Which children keep their place: a longest sequence common to both lists, in order. The others
// are reported as removed and added, so that a client applying the reports ends with `after`'s
// order even where children that stayed changed places.
struct tKeptChildren {
  std::vector<bool> before;
  std::vector<bool> after;
};

tKeptChildren keptChildren(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after)
{
  const size_t rows = before.size();
  const size_t columns = after.size();
  // longest[i][j]: the longest common sequence of before[i..] and after[j..].
  std::vector<std::vector<size_t>> longest(rows + 1, std::vector<size_t>(columns + 1, 0));
  for (size_t i = rows; i-- > 0;)
    for (size_t j = columns; j-- > 0;)
      longest[i][j] =
          before[i] == after[j] ? longest[i + 1][j + 1] + 1 : std::max(longest[i + 1][j], longest[i][j + 1]);
  tKeptChildren kept{std::vector<bool>(rows, false), std::vector<bool>(columns, false)};
  for (size_t i = 0, j = 0; i < rows && j < columns;) {
    if (before[i] == after[j]) {
      kept.before[i++] = true;
      kept.after[j++] = true;
    } else if (longest[i + 1][j] >= longest[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return kept;
}

void diffChildren(uint32_t parent, const std::vector<uint32_t>& before, const std::vector<uint32_t>& after,
                  bool removals, std::vector<tAccessibleChange>& changes)
{
  const tKeptChildren kept = keptChildren(before, after);
  if (removals) {
    // From the end, so that each reported index is still right when the removal is applied.
    for (size_t i = before.size(); i-- > 0;)
      if (!kept.before[i]) {
        changes.push_back(make(Kind::eChildRemoved, parent));
        changes.back().child = before[i];
        changes.back().index = int32_t(i);
      }
    return;
  }
  for (size_t i = 0; i < after.size(); ++i)
    if (!kept.after[i]) {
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
