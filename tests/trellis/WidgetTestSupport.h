#pragma once
// Shared pieces of the widget tree tests: a widget kind that writes what happens to it into a
// log, a canvas that records what the paint walk does, injection of window events, and a text
// dump of a laid-out tree.

#include "facet/loop/EventTypes.h"
#include "trellis/Pane.h"
#include "trellis/WidgetTemplate.h"
#include "trellis/paint/Canvas.h"

#include <memory>
#include <string>
#include <vector>

namespace Kelo::Trellis::Test {

// One line of text per event, shared by the widgets of a test.
struct EventLog {
  std::vector<std::string> entries;
  void add(std::string entry) { entries.push_back(std::move(entry)); }
  // The entries joined by blanks.
  std::string text() const;
  void clear() { entries.clear(); }
};

// A widget kind that logs its events as "<id>:<what>". Set `answerKeys` to handle keys, `wheelUp`
// to pass wheel steps to the parent, `rearmTicks` to re-arm its timer from onTimer.
class ProbeWidget : public WidgetTemplate<ProbeWidget> {
public:
  explicit ProbeWidget(EventLog* log = nullptr) : m_log(log) {}

  InternedName getClassName() const override;
  void onMouse(uint32_t code, const tWidgetMouseData& data) override;
  void onWheel(const tWidgetWheelData& data, int32_t axis) override;
  bool onKey(uint32_t type, void* data) override;
  void onTimer() override;
  void onAttachChanged(bool attached) override;
  void onFrameTick() override;
  void applyStyle() override;
  void onGeometryChanged() override;

  bool answerKeys = false;
  bool wheelUp = false;
  int32_t rearmTicks = 0;
  bool logAttach = false;
  bool logGeometry = false;
  int applyStyleCount = 0;
  tWidgetMouseData lastMouse;

private:
  void log(const std::string& what);
  EventLog* m_log;
};

// Makes a probe with an id, placed explicitly at (x, y) with the size, under `parent`.
std::shared_ptr<ProbeWidget> addProbe(Widget& parent, const char* id, EventLog* log, Facet::Rect rect);

// A canvas that only keeps origin, clip and scale, and counts the calls that draw.
class RecordingCanvas : public Canvas {
public:
  void setHasAlpha(bool) override {}
  void clearClip() override { clip = {}; }
  void setClip(const Facet::Rect& rect) override { clip = rect; }
  void resetOrigin() override { origin = {}; }
  void setOrigin(CanvasPoint point) override { origin = point; }
  CanvasPoint getOrigin() const override { return origin; }
  void setSize(CanvasSize) override {}
  void fill(uint32_t) override { ++draws; }
  void blendPixel(CanvasPoint, uint32_t) override { ++draws; }
  void drawLine(CanvasPoint, CanvasPoint, uint32_t) override { ++draws; }
  void drawVerticalLine(CanvasPoint, int32_t, uint32_t) override { ++draws; }
  void drawHorizontalLine(CanvasPoint, int32_t, uint32_t) override { ++draws; }
  void drawLineF(float, float, float, float, uint32_t) override { ++draws; }
  void frameRect(const Facet::Rect&, uint32_t) override { ++draws; }
  void fillRect(const Facet::Rect&, uint32_t) override { ++draws; }
  void clearRect(const Facet::Rect&, uint32_t) override { ++draws; }
  void invertRect(const Facet::Rect&) override { ++draws; }
  void drawPicture(CanvasPoint, const PicturePtr&, uint32_t, const Facet::Rect*, bool) override { ++draws; }
  void drawPicture(CanvasPoint, LazyPicture&, uint32_t, const Facet::Rect*, bool) override { ++draws; }
  void drawPicture(const Facet::Rect&, const PicturePtr&, uint32_t, const Facet::Rect*, bool) override { ++draws; }
  void drawPicture(const Facet::Rect&, LazyPicture&, uint32_t, const Facet::Rect*, bool) override { ++draws; }
  void drawDyedPicture(const Facet::Rect&, uint32_t, const PicturePtr&, uint32_t, const Facet::Rect*) override
  {
    ++draws;
  }
  void drawDyedPicture(const Facet::Rect&, uint32_t, LazyPicture&, uint32_t, const Facet::Rect*) override { ++draws; }
  void drawText(std::string_view, const Facet::Rect&, Facet::Font&, uint32_t, uint32_t, bool) override { ++draws; }
  void setScale(float value) override { scale = value; }
  float getScale() const override { return scale; }
  Facet::Picture& getPicture() override { return picture; }
  uint32_t* getPixels() override { return picture.pixels(); }

  CanvasPoint origin;
  Facet::Rect clip;
  float scale = 1.0f;
  int draws = 0;
  Facet::Picture picture;
};

// Window events as a window sends them to its pane.
namespace Inject {
void move(Pane& pane, int32_t x, int32_t y, uint32_t modifiers = 0);
void drag(Pane& pane, int32_t x, int32_t y, uint32_t modifiers = 0);
// action 1 press, 2 release, 3 double click; button 1 primary, 2 secondary, 4 middle.
void button(Pane& pane, int32_t x, int32_t y, int32_t action, int32_t button = 1, uint32_t modifiers = 0);
void wheel(Pane& pane, int32_t x, int32_t y, int32_t delta, bool vertical = true);
void enterWindow(Pane& pane, int32_t x, int32_t y);
void leaveWindow(Pane& pane);
bool keyDown(Pane& pane, uint32_t keyCode);
} // namespace Inject

// One line per widget, depth-first in insertion order: two blanks per level, the id ("-" when it
// has none), "x,y wxh" of its rectangle in pane coordinates, then "hidden" for a widget that is
// not visible and "explicit" for an explicitly positioned one. Hidden subtrees are listed
// without rectangles.
std::string dumpTree(const Widget& root);

} // namespace Kelo::Trellis::Test
