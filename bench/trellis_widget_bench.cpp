// The per-tick cost of a 60-widget tree (a vertical bar of six horizontal bars holding 53 leaves):
// the update pass and the paint walk when nothing changed, when one attribute changed, and when
// the whole tree is dirty. An idle tick should cost microseconds. Painting goes to a canvas that
// only counts its calls, so the figures are the tree's own cost, not the pixels'.

#include "trellis/Pane.h"
#include "trellis/paint/Canvas.h"
#include "trellis/style/ColorRole.h"
#include "trellis/style/StyleSheet.h"
#include "trellis/widgets/Bar.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kelo::Trellis;
using Kelo::Facet::Rect;
using Kelo::Facet::Region;

// Stands in for a real canvas: every drawing call only increments calls, and clip, size and scale
// changes are dropped. The origin is kept so getOrigin returns what was last set, and the scale
// always reads 1.
class CountingCanvas : public Canvas {
public:
  void setHasAlpha(bool) override {}
  void clearClip() override {}
  void setClip(const Rect&) override {}
  void resetOrigin() override { m_origin = {}; }
  void setOrigin(CanvasPoint point) override { m_origin = point; }
  CanvasPoint getOrigin() const override { return m_origin; }
  void setSize(CanvasSize) override {}
  void fill(uint32_t) override { ++calls; }
  void blendPixel(CanvasPoint, uint32_t) override { ++calls; }
  void drawLine(CanvasPoint, CanvasPoint, uint32_t) override { ++calls; }
  void drawVerticalLine(CanvasPoint, int32_t, uint32_t) override { ++calls; }
  void drawHorizontalLine(CanvasPoint, int32_t, uint32_t) override { ++calls; }
  void drawLineF(float, float, float, float, uint32_t) override { ++calls; }
  void frameRect(const Rect&, uint32_t) override { ++calls; }
  void fillRect(const Rect&, uint32_t) override { ++calls; }
  void clearRect(const Rect&, uint32_t) override { ++calls; }
  void invertRect(const Rect&) override { ++calls; }
  void drawPicture(CanvasPoint, const PicturePtr&, uint32_t, const Rect*, bool) override { ++calls; }
  void drawPicture(CanvasPoint, LazyPicture&, uint32_t, const Rect*, bool) override { ++calls; }
  void drawPicture(const Rect&, const PicturePtr&, uint32_t, const Rect*, bool) override { ++calls; }
  void drawPicture(const Rect&, LazyPicture&, uint32_t, const Rect*, bool) override { ++calls; }
  void drawDyedPicture(const Rect&, uint32_t, const PicturePtr&, uint32_t, const Rect*) override { ++calls; }
  void drawDyedPicture(const Rect&, uint32_t, LazyPicture&, uint32_t, const Rect*) override { ++calls; }
  void drawText(std::string_view, const Rect&, Kelo::Facet::Font&, uint32_t, uint32_t, bool) override { ++calls; }
  void setScale(float) override {}
  float getScale() const override { return 1.0f; }
  Kelo::Facet::Picture& getPicture() override { return m_picture; }
  uint32_t* getPixels() override { return m_picture.pixels(); }

  // Running total across every paint made on this canvas, the constructor's first tick included;
  // it is never reset.
  int64_t calls = 0;

private:
  CanvasPoint m_origin;
  Kelo::Facet::Picture m_picture;
};

// A leaf that paints its background colour into each piece of the dirty area, as painters do.
class Leaf : public WidgetTemplate<Leaf> {
public:
  InternedName getClassName() const override
  {
    static const InternedName name("Leaf");
    return name;
  }
  // The colour is resolved once per paint, then each piece of the dirty area within the leaf's own
  // rectangle gets its own clip and a fill of the whole rectangle. Each piece therefore adds one
  // fillRect to the count.
  void paint(const PaintContext& context) override
  {
    const uint32_t colour = getPaintTable().color(eBackgroundColorRole, *this);
    for (const Rect& piece : context.pieces({0, 0, getWidth(), getHeight()})) {
      context.canvas.setClip(piece);
      context.canvas.fillRect({0, 0, getWidth(), getHeight()}, colour);
      context.canvas.clearClip();
    }
  }
};

// The two later Leaf rules override the base background: a leaf with state "on" matches the
// attribute rule, while "off" matches no attribute rule and falls back to the base colour.
constexpr const char* kSheet = "Bar { margin: 2; spacing: 1; background-color: rgb(32, 32, 32); }\n"
                               "Bar.row { height: 30; }\n"
                               "Leaf { width: 40; background-color: rgb(192, 192, 192); }\n"
                               "Leaf:over { background-color: rgb(208, 208, 208); }\n"
                               "Leaf[state=on] { background-color: rgb(0, 128, 255); }\n";

// The sheet is loaded and given to the pane before the root and its children are added.
struct Tree {
  Pane pane;
  std::shared_ptr<StyleSheet> sheet = std::make_shared<StyleSheet>();
  std::shared_ptr<Bar> root = std::make_shared<Bar>();
  std::vector<std::shared_ptr<Leaf>> leaves;
  CountingCanvas canvas;

  Tree()
  {
    sheet->loadString(kSheet);
    pane.setStyleSheet(sheet);
    pane.setSize(640, 240);
    root->init(Bar::kTopToBottom, "page");
    pane.setRootWidget(root, InternedName("root"));
    // Leaves per row: five rows of 9 and one of 8 make 53 leaves; with the root and six row bars
    // the tree holds 60 widgets.
    const int perRow[] = {9, 9, 9, 9, 9, 8};
    for (int row = 0; row < 6; ++row) {
      auto bar = std::make_shared<Bar>();
      bar->init(Bar::kLeftToRight, "row");
      root->addChild(bar, "row" + std::to_string(row));
      for (int i = 0; i < perRow[row]; ++i) {
        auto leaf = std::make_shared<Leaf>();
        leaf->setStyleClass("leaf");
        bar->addChild(leaf, "leaf" + std::to_string(leaves.size()));
        leaves.push_back(leaf);
      }
    }
    // One tick during construction does the first update and paint, so each benchmark starts from
    // a settled tree.
    tick();
  }
  // What the window does on each tick: timers, update, paint of what the update collected.
  void tick()
  {
    pane.timerTick();
    const Region dirty = pane.update();
    // Idle ticks whose update returns an empty region skip painting altogether.
    if (!dirty.isEmpty())
      pane.paint(canvas, dirty);
  }
};

void BM_IdleTick(benchmark::State& state)
{
  // The tree is built outside the timed loop, so construction and the first paint are not
  // measured.
  Tree tree;
  for (auto _ : state)
    tree.tick();
  // When idle ticks paint nothing, this stays at the count from the constructor's tick.
  state.counters["draw_calls"] = benchmark::Counter(double(tree.canvas.calls));
}
BENCHMARK(BM_IdleTick);

void BM_UpdateOneAttributeChanged(benchmark::State& state)
{
  Tree tree;
  bool on = false;
  Leaf& leaf = *tree.leaves[20];
  for (auto _ : state) {
    // The value flips every iteration, so each update sees a different attribute value than the
    // previous one.
    on = !on;
    leaf.setAttribute("state", on ? "on" : "off");
    // Only the update pass is timed here; the region it returns is discarded, not painted.
    benchmark::DoNotOptimize(tree.pane.update());
  }
}
BENCHMARK(BM_UpdateOneAttributeChanged);

void BM_PaintOneAttributeChanged(benchmark::State& state)
{
  Tree tree;
  tree.leaves[20]->setAttribute("state", "on");
  // The dirty region is computed once, and the loop repaints that same region without further
  // updates, so paint cost is measured alone.
  const Region dirty = tree.pane.update();
  for (auto _ : state)
    tree.pane.paint(tree.canvas, dirty);
  state.counters["draw_calls_per_paint"] =
      benchmark::Counter(double(tree.canvas.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintOneAttributeChanged);

void BM_UpdateWholeTreeDirty(benchmark::State& state)
{
  Tree tree;
  for (auto _ : state) {
    // Both marks are set again on each iteration, so every update starts from a fully stale tree
    // rather than the one the previous update left.
    tree.root->markStyleStale();
    tree.root->invalidate();
    benchmark::DoNotOptimize(tree.pane.update());
  }
}
BENCHMARK(BM_UpdateWholeTreeDirty);

void BM_PaintWholeTree(benchmark::State& state)
{
  Tree tree;
  // The same default-constructed Region is passed to every paint, and no update runs in between.
  const Region whole;
  for (auto _ : state)
    tree.pane.paint(tree.canvas, whole);
  state.counters["draw_calls_per_paint"] =
      benchmark::Counter(double(tree.canvas.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintWholeTree);

} // namespace

BENCHMARK_MAIN();
