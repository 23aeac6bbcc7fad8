// Style resolution cost: one property of one element in a sheet of 300 rules shaped like the
// updater's (cold and warm candidate cache), and every paint property of a 60-element tree.
// Style changes must never show in a frame, so the whole tree should resolve well under a
// millisecond.

#include "tests/trellis/style/StyleTestSupport.h"
#include "trellis/paint/StylePaintTable.h"
#include "trellis/style/StyleParser2.h"
#include "trellis/style/StyleSheet.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kelo::Trellis;

using Test::TestElement;

// A wizard-like tree of 60 elements: a root, six panels of bars, each with rows of labels and
// buttons, three to five levels deep.
struct tBenchTree {
  std::vector<std::unique_ptr<TestElement>> elements;

  tBenchTree()
  {
    auto add = [this](const char* type, const std::string& id, const std::string& styleClass, TestElement* parent) {
      elements.push_back(std::make_unique<TestElement>(type, id, styleClass, parent));
      return elements.back().get();
    };
    TestElement* root = add("UpdateWizardMainWidget", "MainWidget", "MainWidget", nullptr);
    for (int panel = 0; panel < 6; ++panel) {
      const std::string p = std::to_string(panel);
      TestElement* bar = add("Bar", "Panel" + p, panel % 2 ? "Panel" : "", root);
      for (int row = 0; row < 2 && elements.size() < 60; ++row) {
        const std::string r = p + "_" + std::to_string(row);
        TestElement* rowBar = add("Bar", "Row" + r, "Row", bar);
        TestElement* label = add("Label", "Caption" + r, "Caption" + std::to_string(row), rowBar);
        label->attributes[InternedName("state")] = row ? "success" : "neutral";
        add("Label", "Value" + r, "Value", rowBar);
        TestElement* button = add("Button", "Action" + r, "", rowBar);
        button->states.set(tStateSelector::eEnabled);
      }
    }
    while (elements.size() < 60)
      add("Label", "Extra" + std::to_string(elements.size()), "", elements[1].get());
  }
};

// 300 rules of the updater sheet's kinds: type and id, class, attributes, states, relations,
// pictures with frames and borders, fonts and colours.
std::string benchSheet()
{
  std::string sheet = "@define $text rgba(16, 35, 49, 230);\n@define $back rgb(242, 242, 242);\n";
  int rules = 0;
  for (int panel = 0; rules < 300; panel = (panel + 1) % 6) {
    const std::string p = std::to_string(panel);
    for (int row = 0; row < 2 && rules < 300; ++row) {
      const std::string r = p + "_" + std::to_string(row);
      sheet += "Bar#Row" + r + " { outer-margin-left: 0; spacing: 9; background-color: $back }\n";
      sheet += "Label#Caption" + r + " { width: 128; font-size: 12; foreground-color: $text }\n";
      sheet += "Label.Value[state=neutral] { image: url(\"Text_Display.png\"); animations: 4; animation-index: 0 }\n";
      sheet += "Label.Value[state=success] { animation-index: 1; horizontal-alignment: center }\n";
      sheet += "Button#Action" + r +
               " { image: url(\"button_forward_FU.png\"); animations: 7; fixed-left: 6; fixed-right: 6 }\n";
      sheet += "Button#Action" + r + ":over { animation-index: 4; foreground-color: rgb(70, 100, 122) }\n";
      sheet += "Button#Action" + r + ":!enabled { animation-index: 6 }\n";
      sheet += "Bar#Panel" + p + " Label.Caption" + std::to_string(row) + " { vertical-alignment: center }\n";
      sheet += "Bar.Panel::Bar.Row Button:selected:down { animation-index: 3; relative-top: 1 }\n";
      sheet += "*.MainWidget Bar#Panel" + p + " { background-color-palette: 1 }\n";
      rules += 10;
    }
  }
  return sheet;
}

struct tBenchSheet {
  Test::NoFileStyleResources resources;
  StyleSheet sheet{&resources};
  tBenchTree tree;

  tBenchSheet()
  {
    StyleParser2 parser(&sheet, &resources);
    const std::string text = benchSheet();
    parser.processString(text.c_str());
    sheet.compile(parser);
  }
};

tBenchSheet& fixture()
{
  static tBenchSheet bench;
  return bench;
}

// The deepest button: its candidates come from rules with ids, states and two relations.
const TestElement& deepButton()
{
  return *fixture().tree.elements[5];
}

void BM_LookupColdCache(benchmark::State& state)
{
  tBenchSheet& bench = fixture();
  const InternedName property("animation-index");
  for (auto _ : state) {
    bench.sheet.forgetElement(&deepButton());
    benchmark::DoNotOptimize(bench.sheet.lookup(deepButton(), property));
  }
  state.counters["rules"] = double(bench.sheet.ruleCount());
}
BENCHMARK(BM_LookupColdCache);

void BM_LookupWarmCache(benchmark::State& state)
{
  tBenchSheet& bench = fixture();
  const InternedName property("animation-index");
  for (auto _ : state)
    benchmark::DoNotOptimize(bench.sheet.lookup(deepButton(), property));
}
BENCHMARK(BM_LookupWarmCache);

// What applying styles to the whole tree costs for painting: one paint table per element.
void resolveTree(benchmark::State& state, bool cold)
{
  tBenchSheet& bench = fixture();
  std::vector<StylePaintTable> tables(bench.tree.elements.size());
  for (auto _ : state) {
    if (cold)
      bench.sheet.clearCandidateCache();
    for (size_t index = 0; index < tables.size(); ++index)
      tables[index].build(bench.sheet, *bench.tree.elements[index]);
    benchmark::ClobberMemory();
  }
  state.counters["elements"] = double(tables.size());
}

void BM_PaintTablesOfTreeColdCache(benchmark::State& state)
{
  resolveTree(state, true);
}
BENCHMARK(BM_PaintTablesOfTreeColdCache)->Unit(benchmark::kMicrosecond);

void BM_PaintTablesOfTreeWarmCache(benchmark::State& state)
{
  resolveTree(state, false);
}
BENCHMARK(BM_PaintTablesOfTreeWarmCache)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
