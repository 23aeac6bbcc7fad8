// Hit testing and the dispatch of window input to widgets.
#include "trellis/Pane.h"

#include "facet/loop/EventTypes.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace Kelo::Trellis {

namespace {
// Flags a widget must pass through hasFlags to take part in hit testing or the Tab chain. A widget
// that fails the check hides its whole subtree, because neither hitTestWidget nor the collect
// lambda in moveFocus looks at its children.
constexpr uint32_t kTargetFlags = WidgetFlag::Visible | WidgetFlag::EffectivelyVisible | WidgetFlag::Painted |
                                  WidgetFlag::Enabled | WidgetFlag::EffectivelyEnabled;

// The rectangle is half-open: left and top are inside, right and bottom are not. For {0, 0, 10,
// 10}, x = 9 hits and x = 10 misses, so two adjacent rectangles never both claim one pixel.
bool contains(const Facet::Rect& rect, Facet::Point point)
{
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// Walks from widget up through its parents, so a widget counts as its own ancestor. A null widget
// yields false, so a release over nothing never counts as a click.
bool isSelfOrAncestor(const Widget* ancestor, const Widget* widget)
{
  for (; widget; widget = widget->getParent())
    if (widget == ancestor)
      return true;
  return false;
}

// Keeps a widget alive across a call that may remove it from the tree.
Widget::Ptr keepAlive(Widget* widget)
{
  // The lock yields an empty pointer both for null and for a widget that no shared owner holds.
  // Callers therefore keep the returned pointer only as a guard and go on using the raw pointer.
  return widget ? widget->weak_from_this().lock() : nullptr;
}
} // namespace

// ---- Hit testing.

Widget* Pane::hitTest(Facet::Point point, uint32_t eventType)
{
  return hitTestAll(point, eventType, false);
}

Widget* Pane::hitTestDrag(Facet::Point point, uint32_t eventType)
{
  return hitTestAll(point, eventType, true);
}

// Overlays later in m_overlays are tested first, then the root, and the first hit wins. A widget
// in the last overlay therefore takes the pointer even where it covers the root.
Widget* Pane::hitTestAll(Facet::Point point, uint32_t eventType, bool drag)
{
  for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it)
    if (Widget* hit = hitTestWidget(**it, point, eventType, drag))
      return hit;
  return m_root ? hitTestWidget(*m_root, point, eventType, drag) : nullptr;
}

// The intercept hook runs before the inside check, so a widget may claim the event even when the
// point lies outside its visible rectangle. When nothing claims it and the point is outside, the
// children are skipped. Otherwise the children are tried in reverse paint order, so the highest
// z-index wins, and only then does the widget's own shape decide.
Widget* Pane::hitTestWidget(Widget& widget, Facet::Point point, uint32_t eventType, bool drag)
{
  if (!widget.hasFlags(kTargetFlags))
    return nullptr;
  const bool inside = contains(widget.m_visibleRect, point);
  if (drag ? widget.interceptDrag(inside, eventType) : widget.interceptPointer(inside, eventType))
    return &widget;
  if (!inside)
    return nullptr;
  const std::vector<Widget*>& order = widget.getChildrenInPaintOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (Widget* hit = hitTestWidget(**it, point, eventType, drag))
      return hit;
  // The shape test rejects only the widget itself, since its children were tried before it. It
  // gets widget-local coordinates: with origin (100, 50), the point (110, 55) is passed as (10,
  // 5).
  if (widget.m_hitTestShape && !widget.m_hitTestShape(point.x - widget.m_origin.x, point.y - widget.m_origin.y))
    return nullptr;
  return &widget;
}

// ---- Dispatch.

bool Pane::onEvent(uint32_t type, void* data, void* source)
{
  namespace E = Facet::EventType;
  // Keyboard and drag-and-drop events are routed by range before the switch. Everything else is
  // matched one type at a time.
  if (type >= E::KeyboardFirst && type <= 1199)
    return onKeyEvent(type, data);
  if (type >= E::DragDropFirst && type <= E::DragDropLast)
    return onDragDropEvent(type, data, source);
  switch (type) {
  case E::MouseButton: onButton(data); return true;
  case E::MouseDrag: onDrag(data); return true;
  case E::MouseMove: onMove(data); return true;
  case E::MouseWheel: onWheelEvent(data); return true;
  case E::MouseEnter: {
    // Entering only records the position and tells the hook; hover and Entered wait for the next
    // move.
    const auto* position = static_cast<const Facet::tMousePositionData*>(data);
    m_lastPointer = {position->x, position->y};
    if (m_pointerHook)
      m_pointerHook(type, m_lastPointer);
    return true;
  }
  case E::MouseLeave: onPointerLeftWindow(data); return true;
  case E::RawMouseMotion: {
    const auto* raw = static_cast<const Facet::tRawMouseData*>(data);
    // Raw motion goes only to the hovered widget, in its own coordinates, with the raw deltas
    // passed through.
    if (Widget* hovered = m_hovered) {
      const Widget::Ptr keep = keepAlive(hovered);
      hovered->onMouse(WidgetMouse::Raw,
                       {raw->x - hovered->m_origin.x, raw->y - hovered->m_origin.y, raw->modifiers, raw->dx, raw->dy});
    }
    return true;
  }
  // Losing capture ends any gesture, so a later release can't be paired with an earlier press.
  case E::WindowCaptureLost:
    setHovered(nullptr);
    setPressed(nullptr);
    m_buttonHeld.fill(false);
    return true;
  case E::WindowFocused:
    m_windowHasFocus = true;
    resumeFocus();
    return false;
  case E::WindowUnfocused:
    m_windowHasFocus = false;
    suspendFocus();
    return true;
  default: return false;
  }
}

// Converts the point to widget-local coordinates and ignores a null widget. Primary-button
// presses, releases and drags are first offered to offerDragMouse, and when it accepts one,
// onMouse never sees that event.
void Pane::sendMouse(Widget* widget, uint32_t code, Facet::Point point, uint32_t modifiers)
{
  if (!widget)
    return;
  const Widget::Ptr keep = keepAlive(widget);
  const tWidgetMouseData data{point.x - widget->m_origin.x, point.y - widget->m_origin.y, modifiers, 0, 0};
  const bool primaryCode = code == WidgetMouse::Pressed + WidgetMouse::PrimaryButton ||
                           code == WidgetMouse::Released + WidgetMouse::PrimaryButton ||
                           code == WidgetMouse::Dragged + WidgetMouse::PrimaryButton;
  if (primaryCode && widget->offerDragMouse(code, data))
    return;
  widget->onMouse(code, data);
}

// Returns the smallest held index, or -1 when none is held. With buttons 1 and 2 held, drags
// report button 1.
int32_t Pane::lowestHeldButton() const
{
  for (int32_t button = 0; button < WidgetMouse::ButtonCount; ++button)
    if (m_buttonHeld[size_t(button)])
      return button;
  return -1;
}

// setHovered may not store the widget asked for, so the comparison uses m_hovered afterwards. Left
// is always sent before Entered. keepEntered keeps the new widget alive while the leave handler
// runs.
void Pane::moveHover(Widget* widget, Facet::Point point, uint32_t modifiers)
{
  setHovered(widget);
  if (m_lastEntered == m_hovered)
    return;
  Widget* former = std::exchange(m_lastEntered, m_hovered);
  Widget* entered = m_hovered;
  const Widget::Ptr keepEntered = keepAlive(entered);
  sendMouse(former, WidgetMouse::Left, point, modifiers);
  // The leave handler may have changed the hover; enter only what is still hovered.
  if (entered && entered == m_hovered)
    sendMouse(entered, WidgetMouse::Entered, point, modifiers);
}

// Actions 1 and 3 take the press path, and action 3 also sends DoubleClicked. Action 2 takes the
// release path, and any other action only records the pointer. Buttons outside 1 to ButtonCount -
// 1 are ignored.
void Pane::onButton(const void* data)
{
  const auto& event = *static_cast<const Facet::tMouseButtonData*>(data);
  const Facet::Point point{event.x, event.y};
  m_lastPointer = point;
  const int32_t button = event.button;
  if (button <= 0 || button >= WidgetMouse::ButtonCount)
    return;

  if (event.action == 1 || event.action == 3) {
    Widget* target = hitTest(point, Facet::EventType::MouseButton);
    if (!target || !target->isEffectivelyEnabled())
      return;
    const Widget::Ptr keep = keepAlive(target);
    // Only the first button of a gesture moves focus, input and the pressed widget, and clears the
    // held set. Further buttons join the gesture and leave m_pressed alone.
    if (!m_pressed) {
      setFocus(target);
      Widget* input = target;
      while (input && !input->hasFlags(WidgetFlag::InputCapable))
        input = input->getParent();
      if (input && input->isEffectivelyEnabled())
        setInput(input);
      setPressed(target);
      m_buttonHeld.fill(false);
    }
    m_buttonHeld[size_t(button)] = true;
    moveHover(target, point, event.modifiers);
    // Goes to m_pressed, not to target: a second button pressed over another widget still reaches
    // the widget that took the first press.
    sendMouse(m_pressed, WidgetMouse::Pressed + uint32_t(button), point, event.modifiers);
    if (event.action == 3) {
      sendMouse(m_pressed, WidgetMouse::DoubleClicked + uint32_t(button), point, event.modifiers);
      // Set so that the release ending this press sends no Clicked.
      m_doubleClick = true;
    }
    return;
  }
  if (event.action != 2)
    return;

  Widget* hit = hitTest(point, Facet::EventType::MouseButton);
  const Widget::Ptr keepHit = keepAlive(hit);
  // While a widget is pressed it receives the release wherever the pointer is; without a press,
  // the widget under the pointer does.
  Widget* receiver = m_pressed ? m_pressed : hit;
  const Widget::Ptr keepReceiver = keepAlive(receiver);
  // A click needs the release over the widget that was pressed (or something inside it).
  const bool click = m_pressed && !m_doubleClick && isSelfOrAncestor(m_pressed, hit);
  // One release ends the whole gesture. Every held button gets Released in ascending order, so
  // with buttons 1 and 2 held, letting go of either sends Released for 1 and then 2. The copy
  // keeps handlers that change m_buttonHeld from altering this loop.
  const std::array<bool, WidgetMouse::ButtonCount> held = m_buttonHeld;
  for (int32_t b = 0; b < WidgetMouse::ButtonCount; ++b) {
    if (!held[size_t(b)])
      continue;
    sendMouse(receiver, WidgetMouse::Released + uint32_t(b), point, event.modifiers);
    if (click)
      sendMouse(receiver, WidgetMouse::Clicked + uint32_t(b), point, event.modifiers);
  }
  m_doubleClick = false;
  setPressed(nullptr);
  m_buttonHeld.fill(false);
  // Released somewhere else: the hover goes to what is under the pointer now.
  moveHover(hitTest(point, Facet::EventType::MouseButton), point, event.modifiers);
}

// While a widget is pressed, drags go only to it. The m_pressed == pressed check skips the Dragged
// event when a hover handler ended the press. Without a press, the hit widget gets Dragged only if
// it actually became the hovered widget.
void Pane::onDrag(const void* data)
{
  const auto& event = *static_cast<const Facet::tMousePositionData*>(data);
  const Facet::Point point{event.x, event.y};
  m_lastPointer = point;
  Widget* hit = hitTest(point, Facet::EventType::MouseDrag);
  const int32_t button = lowestHeldButton();
  if (m_pressed) {
    Widget* pressed = m_pressed;
    const Widget::Ptr keep = keepAlive(pressed);
    // Off the pressed widget it loses its hover look, unless hover follows the pointer.
    Widget* hover = pressed->hasFlags(WidgetFlag::HoverFollowsPress) ? hit
                    : isSelfOrAncestor(pressed, hit)                 ? pressed
                                                                     : nullptr;
    moveHover(hover, point, event.modifiers);
    if (button >= 0 && m_pressed == pressed)
      sendMouse(pressed, WidgetMouse::Dragged + uint32_t(button), point, event.modifiers);
    return;
  }
  moveHover(hit, point, event.modifiers);
  if (button >= 0 && hit && hit == m_hovered)
    sendMouse(hit, WidgetMouse::Dragged + uint32_t(button), point, event.modifiers);
}

void Pane::onMove(const void* data)
{
  const auto& event = *static_cast<const Facet::tMousePositionData*>(data);
  const Facet::Point point{event.x, event.y};
  m_lastPointer = point;
  moveHover(hitTest(point, Facet::EventType::MouseMove), point, event.modifiers);
  if (m_pointerHook)
    m_pointerHook(Facet::EventType::MouseMove, point);
  sendMouse(m_hovered, WidgetMouse::Moved, point, event.modifiers);
}

// Wheel input is ignored during a press. Deltas are subtracted, so the step sign is the opposite
// of the delta's sign, and division truncates toward zero. A delta of 200 leaves a remainder of
// -200, gives -1 step and leaves -80. The remainder is kept per axis, not per widget.
void Pane::onWheelEvent(const void* data)
{
  const auto& event = *static_cast<const Facet::tMouseWheelData*>(data);
  const Facet::Point point{event.x, event.y};
  m_lastPointer = point;
  if (m_pressed)
    return;
  Widget* hit = hitTest(point, Facet::EventType::MouseWheel);
  if (!hit)
    return;
  const int32_t axis = event.vertical ? WheelAxis::Vertical : WheelAxis::Horizontal;
  // Remainders are kept in delta units, so 60 + 60 is exactly one step.
  constexpr int32_t kStep = 120;
  int32_t& remainder = m_wheelRemainder[size_t(axis)];
  remainder -= event.delta;
  const int32_t steps = remainder / kStep;
  if (steps == 0)
    return;
  remainder -= steps * kStep;
  const Widget::Ptr keep = keepAlive(hit);
  hit->onWheel({point.x, point.y, event.modifiers, steps}, axis);
}

// The hook receives the last recorded position, not this event's. Left goes to the last entered
// widget, while the pressed widget and the held buttons are kept.
void Pane::onPointerLeftWindow(const void* data)
{
  const auto& event = *static_cast<const Facet::tMousePositionData*>(data);
  if (m_pointerHook)
    m_pointerHook(Facet::EventType::MouseLeave, m_lastPointer);
  Widget* former = std::exchange(m_lastEntered, nullptr);
  setHovered(nullptr);
  m_doubleClick = false;
  sendMouse(former, WidgetMouse::Left, m_lastPointer, event.modifiers);
}

bool Pane::onKeyEvent(uint32_t type, void* data)
{
  // Keys go to the input chain first, then (while the window has keyboard focus) the focus chain.
  for (Widget* widget = m_input; widget; widget = widget->getParent()) {
    // A widget that is not input-capable or not enabled is skipped, but the walk goes on to its
    // parents.
    if (!widget->hasFlags(WidgetFlag::InputCapable) || !widget->isEffectivelyEnabled())
      continue;
    const Widget::Ptr keep = keepAlive(widget);
    if (widget->onKey(type, data))
      return true;
  }
  if (!m_windowHasFocus)
    return false;
  for (Widget* widget = m_focus; widget; widget = widget->getParent()) {
    if (!widget->hasFlags(WidgetFlag::Focusable) || !widget->isEffectivelyEnabled())
      continue;
    const Widget::Ptr keep = keepAlive(widget);
    if (widget->onKey(type, data))
      return true;
  }
  // Tab walks the focus chain when no widget kept it; Ctrl and Alt with Tab are the desktop's.
  if (type == Facet::EventType::KeyDown && data != nullptr) {
    // The key value is compared with the modifier bits masked off, so Shift+Tab also matches and
    // makes the walk go backward.
    const uint32_t code = static_cast<const Facet::tKeyDownData*>(data)->keyCode;
    if ((code & uint32_t(Facet::Key::ValueMask)) == uint32_t(Facet::Key::Tab) &&
        (code & (Facet::Modifier::Ctrl | Facet::Modifier::Alt)) == 0)
      return moveFocus((code & Facet::Modifier::Shift) != 0);
  }
  return false;
}

// Collects focusable widgets in pre-order, root first and then overlays, skipping each subtree
// whose top fails the target flags. It returns true whenever the chain is not empty, so Tab is
// consumed even when focus stays where it was.
bool Pane::moveFocus(bool backward)
{
  std::vector<Widget*> chain;
  const std::function<void(Widget&)> collect = [&](Widget& widget) {
    if (!widget.hasFlags(kTargetFlags))
      return;
    if (widget.hasFlags(WidgetFlag::Focusable))
      chain.push_back(&widget);
    for (const Widget::Ptr& child : widget.getChildren())
      collect(*child);
  };
  if (m_root)
    collect(*m_root);
  for (const Widget::Ptr& overlay : m_overlays)
    collect(*overlay);
  if (chain.empty())
    return false;
  // Reading order; widgets on one line keep their order in the tree.
  std::stable_sort(chain.begin(), chain.end(), [](const Widget* a, const Widget* b) {
    const Facet::Rect& ra = a->getVisibleRect();
    const Facet::Rect& rb = b->getVisibleRect();
    return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
  });
  const auto current = std::find(chain.begin(), chain.end(), m_focus);
  Widget* next = nullptr;
  // The chain wraps at both ends. When the current focus is not in the chain, forward picks the
  // first widget and backward the last.
  if (current == chain.end())
    next = backward ? chain.back() : chain.front();
  else if (backward)
    next = current == chain.begin() ? chain.back() : *(current - 1);
  else
    next = current + 1 == chain.end() ? chain.front() : *(current + 1);
  setFocus(next);
  return true;
}

// DragOver picks the target again and sends DragLeave to a previous target that differs. Every
// other drag event goes to the current target. DragLeave and Drop are still delivered to that
// target, and only then is it forgotten. Without a target the event is reported as unhandled.
bool Pane::onDragDropEvent(uint32_t type, void* data, void* source)
{
  if (type == Facet::EventType::DragOver && data) {
    // The drag record starts with the point in pane coordinates.
    const auto* point = static_cast<const Facet::Point*>(data);
    Widget* target = hitTestDrag(*point, type);
    if (m_dragTarget && m_dragTarget != target)
      m_dragTarget->onEvent(Facet::EventType::DragLeave, nullptr, source);
    m_dragTarget = target;
  }
  Widget* target = m_dragTarget;
  if (type == Facet::EventType::DragLeave || type == Facet::EventType::Drop)
    m_dragTarget = nullptr;
  if (!target)
    return false;
  const Widget::Ptr keep = keepAlive(target);
  return target->onEvent(type, data, source);
}

} // namespace Kelo::Trellis
