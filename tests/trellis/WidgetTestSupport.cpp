/*
 * Supplies the shared pieces of the widget tree tests. ProbeWidget turns each callback into an
 * "<id>:<what>" entry of an optional EventLog, and addProbe places such a probe explicitly under a
 * parent. The Inject functions fill window event records and hand them to Pane::onEvent, and
 * dumpTree renders a tree as indented text. Tests compare log text and dumps with literal strings,
 * so the wording produced here is exactly what they check.
 */
#include "tests/trellis/WidgetTestSupport.h"

#include <functional>

namespace Kelo::Trellis::Test {

std::string EventLog::text() const
{
  std::string joined;
  for (const std::string& entry : entries) {
    // A blank goes only between entries, so an empty log gives an empty string.
    if (!joined.empty())
      joined += ' ';
    joined += entry;
  }
  return joined;
}

InternedName ProbeWidget::getClassName() const
{
  static const InternedName name("Probe");
  return name;
}

void ProbeWidget::log(const std::string& what)
{
  // Without a log the probe still stores lastMouse and reacts to events, but writes nothing.
  if (m_log)
    m_log->add(getId().text() + ":" + what);
}

void ProbeWidget::onMouse(uint32_t code, const tWidgetMouseData& data)
{
  lastMouse = data;
  // Single codes are checked first. The remaining codes are ranges, tried in the order Dragged,
  // DoubleClicked, Clicked, Released, Pressed. A code is logged against the first base it is not
  // below, together with its offset, so Clicked + 2 gives "click2".
  if (code == WidgetMouse::Moved)
    log("move");
  else if (code == WidgetMouse::Entered)
    log("enter");
  else if (code == WidgetMouse::Left)
    log("leave");
  else if (code == WidgetMouse::Raw)
    log("raw");
  else if (code >= WidgetMouse::Dragged)
    log("drag" + std::to_string(code - WidgetMouse::Dragged));
  else if (code >= WidgetMouse::DoubleClicked)
    log("dblclick" + std::to_string(code - WidgetMouse::DoubleClicked));
  else if (code >= WidgetMouse::Clicked)
    log("click" + std::to_string(code - WidgetMouse::Clicked));
  else if (code >= WidgetMouse::Released)
    log("release" + std::to_string(code - WidgetMouse::Released));
  else if (code >= WidgetMouse::Pressed)
    log("press" + std::to_string(code - WidgetMouse::Pressed));
}

void ProbeWidget::onWheel(const tWidgetWheelData& data, int32_t axis)
{
  // For example, two vertical steps give "wheel2v".
  log("wheel" + std::to_string(data.steps) + (axis == WheelAxis::Vertical ? "v" : "h"));
  // Otherwise the wheel stops at this probe.
  if (wheelUp)
    Widget::onWheel(data, axis);
}

bool ProbeWidget::onKey(uint32_t type, void* /*data*/)
{
  // The returned flag tells the pane whether the key was taken.
  log(type == Facet::EventType::KeyDown ? "key" : "key" + std::to_string(type));
  return answerKeys;
}

void ProbeWidget::onTimer()
{
  log("timer");
  // Re-arming inside the handler is what makes a timer repeat; with 0 it fires only once.
  if (rearmTicks > 0)
    setTimer(rearmTicks);
}

void ProbeWidget::onAttachChanged(bool attached)
{
  if (logAttach)
    log(attached ? "attach" : "detach");
}

void ProbeWidget::onFrameTick()
{
  log("frame");
}

void ProbeWidget::applyStyle()
{
  ++applyStyleCount;
  WidgetTemplate<ProbeWidget>::applyStyle();
}

void ProbeWidget::onGeometryChanged()
{
  if (logGeometry)
    log("geometry");
}

std::shared_ptr<ProbeWidget> addProbe(Widget& parent, const char* id, EventLog* log, Facet::Rect rect)
{
  // The probe keeps only the raw log pointer, so the EventLog must outlive it.
  auto probe = std::make_shared<ProbeWidget>(log);
  parent.addChild(probe, id);
  probe->setExplicitPosition(true);
  probe->setPosition(rect.left, rect.top);
  // Rect{10, 10, 60, 40} gives position (10, 10) and size 50 × 30.
  probe->setSize(rect.width(), rect.height());
  return probe;
}

namespace Inject {
void move(Pane& pane, int32_t x, int32_t y, uint32_t modifiers)
{
  Facet::tMousePositionData data{x, y, modifiers};
  pane.onEvent(Facet::EventType::MouseMove, &data, nullptr);
}

void drag(Pane& pane, int32_t x, int32_t y, uint32_t modifiers)
{
  Facet::tMousePositionData data{x, y, modifiers};
  pane.onEvent(Facet::EventType::MouseDrag, &data, nullptr);
}

void button(Pane& pane, int32_t x, int32_t y, int32_t action, int32_t button, uint32_t modifiers)
{
  Facet::tMouseButtonData data{x, y, modifiers, button, action};
  pane.onEvent(Facet::EventType::MouseButton, &data, nullptr);
}

void wheel(Pane& pane, int32_t x, int32_t y, int32_t delta, bool vertical)
{
  // The last field is 1 for a vertical wheel and 0 for a horizontal one.
  Facet::tMouseWheelData data{x, y, 0, delta, vertical ? 1 : 0};
  pane.onEvent(Facet::EventType::MouseWheel, &data, nullptr);
}

void enterWindow(Pane& pane, int32_t x, int32_t y)
{
  Facet::tMousePositionData data{x, y, 0};
  pane.onEvent(Facet::EventType::MouseEnter, &data, nullptr);
}

void leaveWindow(Pane& pane)
{
  Facet::tMousePositionData data{0, 0, 0};
  pane.onEvent(Facet::EventType::MouseLeave, &data, nullptr);
}

bool keyDown(Pane& pane, uint32_t keyCode)
{
  Facet::tKeyDownData data{keyCode, -1, true};
  // Returns the pane's answer, so a test can see whether any widget took the key.
  return pane.onEvent(Facet::EventType::KeyDown, &data, nullptr);
}
} // namespace Inject

std::string dumpTree(const Widget& root)
{
  std::string text;
  // A std::function is needed so that the lambda can call itself for the children.
  const std::function<void(const Widget&, int)> dump = [&](const Widget& widget, int depth) {
    text.append(size_t(depth) * 2, ' ');
    text += widget.getId().empty() ? "-" : widget.getId().text();
    if (!widget.isVisible()) {
      text += " hidden\n";
      return;
    }
    const Facet::Rect rect = widget.getRect();
    text += " " + std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.width()) +
            "x" + std::to_string(rect.height());
    if (widget.isExplicitlyPositioned())
      text += " explicit";
    text += "\n";
    for (const Widget::Ptr& child : widget.getChildren())
      dump(*child, depth + 1);
  };
  dump(root, 0);
  return text;
}

} // namespace Kelo::Trellis::Test
