// Style sheet parse throughput: a realistic application sheet of a few hundred rules, and a
// large generated one. Reported as bytes per second.

#include "trellis/style/StyleParser2.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using Kelo::Trellis::StyleParser2;

// A sheet shaped like an application's: constants, comments, selectors with classes, ids,
// states, attributes and relations, colours, pictures and sizes.
std::string realisticSheet(int rules)
{
  static const char* const types[] = {"Button", "Label", "Bar", "Slider", "tree<Bar>", "Picture", "Edit"};
  static const char* const states[] = {"", ":over", ":down", ":!enabled", ":selected:focus", ":dormant"};
  std::string sheet = "/* Application style sheet */\n"
                      "@define $accent rgb(255, 128, 0);\n"
                      "@define $text #202020;\n"
                      "@define $pad 4px;\n\n";
  for (int rule = 0; rule < rules; ++rule) {
    const std::string type = types[rule % 7];
    const std::string state = states[rule % 6];
    const std::string n = std::to_string(rule);
    // Appended part by part, without a temporary string for each rule.
    const auto add = [&sheet](const auto&... parts) { (sheet.append(parts), ...); };
    switch (rule % 4) {
    case 0:
      add("Bar#page", n, " ", type, ".role", n, state,
          " {\n"
          "  background-color: rgba(10, 20, 30, 200);\n"
          "  foreground-color: $text;\n"
          "  margin: $pad;\n"
          "  font-size: 14;\n"
          "}\n");
      break;
    case 1:
      add("tree<Bar>.Design::", type, state, ", Bar::Label.caption", n,
          " {\n"
          "  image: url(\"skin/button_",
          n,
          "_FU.png\");\n"
          "  fixed: 6px; animations: 4;\n"
          "  horizontal-alignment: center; // centred captions\n"
          "}\n");
      break;
    case 2:
      add(type, "[state=neutral][getStyle^=warn]", state,
          " {\n"
          "  dye-color: $accent;\n"
          "  width: 120px; height: 32px;\n"
          "  picture-includes-margin: true;\n"
          "}\n");
      break;
    default: add("* ", type, "#item", n, state, " { spacing: 2; opacity: 0.75; max-width: 50%; }\n"); break;
    }
  }
  return sheet;
}

void parseSheet(benchmark::State& state, const std::string& sheet)
{
  size_t styles = 0;
  for (auto _ : state) {
    StyleParser2 parser(nullptr);
    bool parsed = parser.processString(sheet.c_str());
    benchmark::DoNotOptimize(parsed);
    styles = parser.styles().size();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.size()));
  state.counters["bytes"] = double(sheet.size());
  state.counters["styles"] = double(styles);
}

void BM_ParseRealisticSheet(benchmark::State& state)
{
  static const std::string sheet = realisticSheet(300);
  parseSheet(state, sheet);
}
BENCHMARK(BM_ParseRealisticSheet)->Unit(benchmark::kMillisecond);

void BM_ParseLargeGeneratedSheet(benchmark::State& state)
{
  static const std::string sheet = realisticSheet(20000);
  parseSheet(state, sheet);
}
BENCHMARK(BM_ParseLargeGeneratedSheet)->Unit(benchmark::kMillisecond);

// A sheet with a syntax error on every line: the cost of recovery.
void BM_ParseBrokenSheet(benchmark::State& state)
{
  static const std::string sheet = [] {
    std::string text;
    for (int rule = 0; rule < 2000; ++rule) {
      text += "A" + std::to_string(rule) + " { x: 1;; }B { y: 2 }\n%% garbage\n";
    }
    return text;
  }();
  parseSheet(state, sheet);
}
BENCHMARK(BM_ParseBrokenSheet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
