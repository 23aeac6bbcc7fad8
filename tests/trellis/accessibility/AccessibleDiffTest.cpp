// What the model reports between two looks at a window: a table of object lists before and after,
// and the changes expected, written one per line so that a failure shows the whole sequence. The
// order matters to a client that applies the changes one by one to its copy of the tree.
#include "trellis/accessibility/AccessibleChange.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Kelo::Trellis {
namespace {

namespace S = AccessibleState;
using Kind = tAccessibleChange::eKind;
using Strings = std::vector<std::string>;

// What the diff reads of an object, every field defaulted so that a row names only what matters.
struct NodeRow {
  uint32_t id = 0;
  std::string name = {};
  uint32_t states = 0;
  std::string text = {};
  std::optional<double> value = {};
  std::string valueText = {};
  eAccessibleLiveness liveness = eAccessibleLiveness::eOff;
  std::vector<uint32_t> children = {};
};

AccessibleNodes nodesOf(const std::vector<NodeRow>& rows)
{
  AccessibleNodes nodes;
  for (const NodeRow& row : rows) {
    tAccessibleNode& node = nodes[row.id];
    node.id = row.id;
    node.name = row.name;
    node.states = row.states;
    node.text = row.text;
    node.hasText = !row.text.empty();
    if (row.value)
      node.value = tAccessibleValue{.minimum = 0, .maximum = 100, .current = *row.value, .step = 1};
    node.valueText = row.valueText;
    node.liveness = row.liveness;
    node.children = row.children;
    for (const uint32_t child : row.children)
      nodes[child].parent = row.id;
  }
  return nodes;
}

std::string stateName(uint32_t state)
{
  switch (state) {
  case S::Enabled: return "enabled";
  case S::Visible: return "visible";
  case S::Showing: return "showing";
  case S::Focused: return "focused";
  case S::Active: return "active";
  default: return fmt::format("state {:#x}", state);
  }
}

// "<node> <what>": "1 -3@2" child 3 left index 2 of 1, "1 +5@0" child 5 came at index 0.
std::string lineOf(const tAccessibleChange& change)
{
  switch (change.kind) {
  case Kind::eChildAdded: return fmt::format("{} +{}@{}", change.node, change.child, change.index);
  case Kind::eChildRemoved: return fmt::format("{} -{}@{}", change.node, change.child, change.index);
  case Kind::eNameChanged: return fmt::format("{} name '{}' -> '{}'", change.node, change.oldText, change.newText);
  case Kind::eStateChanged:
    return fmt::format("{} {} {}", change.node, stateName(change.state), change.on ? "on" : "off");
  case Kind::eTextChanged: return fmt::format("{} text '{}' -> '{}'", change.node, change.oldText, change.newText);
  case Kind::eValueChanged: return fmt::format("{} value '{}'", change.node, change.newText);
  case Kind::eAnnouncement:
    return fmt::format("{} announce {} '{}'", change.node,
                       change.liveness == eAccessibleLiveness::eAssertive ? "assertive" : "polite", change.newText);
  }
  return "?";
}

// Applies the child changes to the lists of `before`, as a client keeping a copy does.
AccessibleNodes applied(AccessibleNodes nodes, const std::vector<tAccessibleChange>& changes)
{
  for (const tAccessibleChange& change : changes) {
    std::vector<uint32_t>& children = nodes[change.node].children;
    if (change.kind == Kind::eChildRemoved) {
      EXPECT_LT(size_t(change.index), children.size());
      if (size_t(change.index) < children.size()) {
        EXPECT_EQ(children[size_t(change.index)], change.child) << "removal at a stale index";
        children.erase(children.begin() + change.index);
      }
    } else if (change.kind == Kind::eChildAdded) {
      EXPECT_LE(size_t(change.index), children.size());
      children.insert(children.begin() + std::min(size_t(change.index), children.size()), change.child);
    }
  }
  return nodes;
}

struct DiffCase {
  const char* name;
  std::vector<NodeRow> before;
  std::vector<NodeRow> after;
  Strings changes;
};

void PrintTo(const DiffCase& c, std::ostream* out)
{
  *out << c.name;
}

class AccessibleDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(AccessibleDiffTest, ReportsWhatChangedInOrder)
{
  const DiffCase& c = GetParam();
  const AccessibleNodes before = nodesOf(c.before);
  const AccessibleNodes after = nodesOf(c.after);
  const std::vector<tAccessibleChange> changes = diffAccessibleNodes(before, after);
  Strings lines;
  for (const tAccessibleChange& change : changes)
    lines.push_back(lineOf(change));
  EXPECT_EQ(lines, c.changes);

  // Whatever the order of the reports, a copy kept from them ends with the new children lists.
  const AccessibleNodes copy = applied(before, changes);
  for (const auto& [id, node] : after) {
    if (before.contains(id)) {
      EXPECT_EQ(copy.at(id).children, node.children) << "children of " << id;
    }
  }
}

constexpr uint32_t kShown = S::Enabled | S::Visible | S::Showing;

INSTANTIATE_TEST_SUITE_P(
    Diff, AccessibleDiffTest,
    ::testing::Values(
        DiffCase{"Unchanged",
                 {{.id = 1, .name = "frame", .states = kShown, .children = {2}}, {.id = 2, .name = "a"}},
                 {{.id = 1, .name = "frame", .states = kShown, .children = {2}}, {.id = 2, .name = "a"}},
                 {}},
        // Removals from the highest index down keep each index right when it is applied.
        DiffCase{"ChildrenRemoved",
                 {{.id = 1, .children = {2, 3, 4}}, {.id = 2}, {.id = 3}, {.id = 4}},
                 {{.id = 1, .children = {3}}, {.id = 3}},
                 {"1 -4@2", "1 -2@0"}},
        DiffCase{"ChildrenAdded",
                 {{.id = 1, .children = {2}}, {.id = 2}},
                 {{.id = 1, .children = {5, 2, 6}}, {.id = 2}, {.id = 5}, {.id = 6}},
                 {"1 +5@0", "1 +6@2"}},
        DiffCase{"ChildReplaced",
                 {{.id = 1, .children = {2, 3}}, {.id = 2}, {.id = 3}},
                 {{.id = 1, .children = {2, 7}}, {.id = 2}, {.id = 7}},
                 {"1 -3@1", "1 +7@1"}},
        // A new object brings its children along: only its own arrival is reported.
        DiffCase{"NewObjectWithChildren",
                 {{.id = 1, .children = {2}}, {.id = 2}},
                 {{.id = 1, .children = {2, 5}}, {.id = 2}, {.id = 5, .children = {6}}, {.id = 6}},
                 {"1 +5@1"}},
        // An object that left is reported through its parent only, whatever else it had.
        DiffCase{"LeftObjectOnlyThroughItsParent",
                 {{.id = 1, .children = {2}}, {.id = 2, .name = "gone", .states = S::Focused, .text = "x"}},
                 {{.id = 1}},
                 {"1 -2@0"}},
        // Every removal comes before every addition, so that a moved object is never under two
        // parents at once; here the new parent comes first in id order.
        DiffCase{"MovedToAnotherParent",
                 {{.id = 1, .children = {3}}, {.id = 2, .children = {4}}, {.id = 3}, {.id = 4}},
                 {{.id = 1, .children = {4, 3}}, {.id = 2}, {.id = 3}, {.id = 4}},
                 {"2 -4@0", "1 +4@0"}},
        // Children that keep their ids but change their order are taken out and put back.
        DiffCase{"ChildrenReordered",
                 {{.id = 1, .children = {2, 3, 4}}, {.id = 2}, {.id = 3}, {.id = 4}},
                 {{.id = 1, .children = {4, 2, 3}}, {.id = 2}, {.id = 3}, {.id = 4}},
                 {"1 -4@2", "1 +4@0"}},
        DiffCase{"NameChanged",
                 {{.id = 1, .name = "RESCAN"}},
                 {{.id = 1, .name = "UPDATE"}},
                 {"1 name 'RESCAN' -> 'UPDATE'"}},
        // One report per reported bit, lowest first; Focusable and Default are not reported.
        DiffCase{"StatesFlipped",
                 {{.id = 1, .states = S::Enabled | S::Visible | S::Focusable}},
                 {{.id = 1, .states = S::Visible | S::Focused | S::Active | S::Default}},
                 {"1 enabled off", "1 focused on", "1 active on"}},
        DiffCase{"FocusMovesBetweenObjects",
                 {{.id = 1, .children = {2, 3}}, {.id = 2, .states = S::Focused}, {.id = 3}},
                 {{.id = 1, .children = {2, 3}}, {.id = 2}, {.id = 3, .states = S::Focused}},
                 {"2 focused off", "3 focused on"}},
        DiffCase{"UnreportedStatesOnly",
                 {{.id = 1, .states = S::Focusable | S::SingleLine}},
                 {{.id = 1, .states = S::Default | S::MultiLine}},
                 {}},
        DiffCase{
            "TextOfAQuietLabel", {{.id = 1, .text = "old"}}, {{.id = 1, .text = "new"}}, {"1 text 'old' -> 'new'"}},
        DiffCase{"TextOfALiveLabelIsAnnounced",
                 {{.id = 1, .text = "old", .liveness = eAccessibleLiveness::ePolite}},
                 {{.id = 1, .text = "new", .liveness = eAccessibleLiveness::ePolite}},
                 {"1 text 'old' -> 'new'", "1 announce polite 'new'"}},
        DiffCase{"LiveLabelEmptiedIsNotAnnounced",
                 {{.id = 1, .text = "old", .liveness = eAccessibleLiveness::eAssertive}},
                 {{.id = 1, .liveness = eAccessibleLiveness::eAssertive}},
                 {"1 text 'old' -> ''"}},
        DiffCase{"ValueAppears", {{.id = 1}}, {{.id = 1, .value = 0, .valueText = "0 %"}}, {"1 value '0 %'"}},
        DiffCase{"ValueRises",
                 {{.id = 1, .value = 10, .valueText = "10 %"}},
                 {{.id = 1, .value = 42, .valueText = "42 %"}},
                 {"1 value '42 %'"}},
        // The figure is what the value is; a new wording of the same figure is a text change.
        DiffCase{"SameValueOtherWording",
                 {{.id = 1, .value = 42, .valueText = "42 %"}},
                 {{.id = 1, .value = 42, .valueText = "42 % left"}},
                 {}},
        // Per object: name, states, text, value; children of every object before any of that.
        DiffCase{"EverythingAtOnce",
                 {{.id = 1, .children = {2}}, {.id = 2, .name = "a", .states = S::Enabled, .text = "t"}},
                 {{.id = 1, .children = {2, 3}},
                  {.id = 2,
                   .name = "b",
                   .text = "u",
                   .value = 5,
                   .valueText = "5",
                   .liveness = eAccessibleLiveness::ePolite},
                  {.id = 3}},
                 {"1 +3@1", "2 name 'a' -> 'b'", "2 enabled off", "2 text 't' -> 'u'", "2 announce polite 'u'",
                  "2 value '5'"}}),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Kelo::Trellis
