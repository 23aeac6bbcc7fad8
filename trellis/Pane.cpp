// The pane's tree, its widget state slots and their setters, timers and posted calls.
#include "trellis/Pane.h"

#include <algorithm>
#include <utility>

namespace Kelo::Trellis {

namespace {
// Walks up from `widget` through its parents. It is true when `ancestor` is the widget itself or
// any widget above it.
bool isSelfOrAncestor(const Widget* ancestor, const Widget* widget)
{
  for (; widget; widget = widget->getParent())
    if (widget == ancestor)
      return true;
  return false;
}

void repaintIf(Widget* widget, bool condition)
{
  if (widget && condition)
    widget->requestRepaint();
}
} // namespace

Pane::Pane() = default;

Pane::~Pane()
{
  // The root and every overlay are detached from the pane before it goes.
  if (m_root)
    m_root->leavePane();
  for (const Widget::Ptr& overlay : m_overlays)
    overlay->leavePane();
}

Widget* Pane::repaintAll()
{
  if (m_root)
    m_root->requestRepaint();
  return m_root.get();
}

void Pane::setRootWidget(const Widget::Ptr& root, InternedName id)
{
  if (m_root)
    m_root->leavePane();
  m_root = root;
  // A null root only detaches the old one, with no update.
  if (!root)
    return;
  // A root that still sits in another tree is taken out of it first.
  if (Widget* parent = root->getParent())
    parent->removeChild(root.get());
  root->m_id = id;
  root->setPaneOfSubtree(this);
  root->setSize(m_size.width, m_size.height);
  root->markStyleStale();
  root->m_layoutPending = true;
  root->requestRepaint();
  setDirtyFlags(kUpdateNeeded | kRepaintNeeded);
  // The update runs at once, so styles and layout are applied before this returns.
  update();
}

void Pane::setSize(int32_t width, int32_t height)
{
  // An unchanged size returns early, with no relayout or repaint.
  if (m_size == Facet::Size{width, height})
    return;
  m_size = {width, height};
  if (m_root) {
    m_root->setSize(width, height);
    // The clip of the whole tree changed, even when the root keeps its size.
    m_root->m_layoutPending = true;
    m_root->requestRepaint();
  }
  setDirtyFlags(kUpdateNeeded | kRepaintNeeded);
}

void Pane::setStyleSheet(std::shared_ptr<StyleSheet> sheet)
{
  m_styleSheet = std::move(sheet);
  for (Widget* widget : {m_root.get()})
    if (widget)
      widget->markStyleStale();
  for (const Widget::Ptr& overlay : m_overlays)
    overlay->markStyleStale();
}

void Pane::addOverlay(const Widget::Ptr& widget)
{
  // A null widget, or one already among the overlays, is ignored.
  if (!widget || std::find(m_overlays.begin(), m_overlays.end(), widget) != m_overlays.end())
    return;
  if (Widget* parent = widget->getParent())
    parent->removeChild(widget.get());
  m_overlays.push_back(widget);
  widget->setPaneOfSubtree(this);
  widget->markStyleStale();
  widget->m_layoutPending = true;
  widget->requestRepaint();
  setDirtyFlags(kUpdateNeeded | kRepaintNeeded);
}

void Pane::removeOverlay(Widget* widget)
{
  const auto it = std::find_if(m_overlays.begin(), m_overlays.end(),
                               [&](const Widget::Ptr& entry) { return entry.get() == widget; });
  if (it == m_overlays.end())
    return;
  // This extra owner keeps the widget alive after erase, so leavePane runs on a living widget.
  const Widget::Ptr keep = *it;
  m_overlays.erase(it);
  // What the overlay covered shows again.
  m_geometryDamage.add(widget->getVisibleRect());
  widget->leavePane();
  setDirtyFlags(kRepaintNeeded);
}

void Pane::releaseFocus()
{
  if (m_focus) {
    m_focus->requestRepaint();
    m_focus = nullptr;
    if (m_focusHook)
      m_focusHook(nullptr);
  }
}

void Pane::suspendFocus()
{
  // With no focus widget, an earlier suspended one is kept.
  if (m_focus)
    m_suspendedFocus = m_focus;
  // Only the pane's part: a windowing pane's release would also take the window's focus back.
  Pane::releaseFocus();
}

void Pane::resumeFocus()
{
  Widget* suspended = std::exchange(m_suspendedFocus, nullptr);
  // A focus set while the window lacked focus wins; setFocus also clears m_suspendedFocus.
  if (suspended && !m_focus)
    setFocus(suspended);
}

// ---- State slots.

bool Pane::isButtonHeld(int32_t button) const
{
  // Buttons outside 0..ButtonCount-1 count as not held.
  return button >= 0 && button < WidgetMouse::ButtonCount && m_buttonHeld[size_t(button)];
}

void Pane::setHovered(Widget* widget)
{
  if (widget == m_hovered)
    return;
  Widget* old = std::exchange(m_hovered, widget);
  // Hover changes repaint only widgets that ask for it and are enabled. Press changes below ignore
  // whether the widget is enabled.
  repaintIf(old, old && old->hasFlags(WidgetFlag::HoverRepaint) && old->isEffectivelyEnabled());
  repaintIf(widget, widget && widget->hasFlags(WidgetFlag::HoverRepaint) && widget->isEffectivelyEnabled());
}

void Pane::setPressed(Widget* widget)
{
  if (widget == m_pressed)
    return;
  Widget* old = std::exchange(m_pressed, widget);
  repaintIf(old, old && old->hasFlags(WidgetFlag::HoverRepaint));
  repaintIf(widget, widget && widget->hasFlags(WidgetFlag::HoverRepaint));
}

void Pane::setFocus(Widget* widget)
{
  Widget* target = widget;
  // A press on a plain child of a focusable panel gives the focus to the panel. A null widget
  // leaves target null and clears the focus, with no refusal.
  while (target && !target->hasFlags(WidgetFlag::Focusable))
    target = target->getParent();
  if (widget && !target) {
    // Nothing there takes focus; the focus stays where it was.
    onFocusRefused();
    return;
  }
  if (target == m_focus)
    return;
  m_previousFocus = std::exchange(m_focus, target);
  // A suspended focus is dropped, so a later resumeFocus cannot undo this choice.
  m_suspendedFocus = nullptr;
  repaintIf(m_previousFocus, true);
  repaintIf(m_focus, true);
  onFocusChanged(m_focus);
  if (m_focusHook)
    m_focusHook(m_focus);
}

void Pane::setInput(Widget* widget)
{
  if (widget == m_input)
    return;
  Widget* old = std::exchange(m_input, widget);
  onInputWidgetChanged(widget);
  if (old) {
    old->onInputChanged();
    old->requestRepaint();
  }
  if (widget) {
    widget->onInputChanged();
    widget->requestRepaint();
  }
  // The focus follows the input widget, so clearing the input with null also clears the focus.
  setFocus(widget);
}

void Pane::clearInputWithin(Widget* widget)
{
  // Unlike setInput, this does not repaint or move the focus.
  if (!m_input || !isSelfOrAncestor(widget, m_input))
    return;
  Widget* old = std::exchange(m_input, nullptr);
  onInputWidgetChanged(nullptr);
  old->onInputChanged();
}

void Pane::forgetStates(Widget* widget)
{
  if (m_hovered == widget)
    setHovered(nullptr);
  if (m_lastEntered == widget)
    m_lastEntered = nullptr;
  if (m_pressed == widget) {
    setPressed(nullptr);
    // Losing the pressed widget ends the press: every held button and the double-click flag are
    // reset.
    m_buttonHeld.fill(false);
    m_doubleClick = false;
  }
  if (m_focus == widget) {
    // The focus is cleared directly, without a repaint or onFocusChanged, since the widget is
    // leaving view.
    m_focus = nullptr;
    if (m_focusHook)
      m_focusHook(nullptr);
  }
  if (m_previousFocus == widget)
    m_previousFocus = nullptr;
  if (m_suspendedFocus == widget)
    m_suspendedFocus = nullptr;
  if (m_input == widget) {
    m_input = nullptr;
    onInputWidgetChanged(nullptr);
  }
  if (m_dragTarget == widget)
    m_dragTarget = nullptr;
}

void Pane::forgetWidget(Widget* widget)
{
  forgetStates(widget);
  m_timers.erase(widget);
}

// ---- Timers and posted calls.

void Pane::setTimer(Widget* widget, int32_t ticks)
{
  // A count of zero or less disarms the timer.
  if (ticks <= 0) {
    m_timers.erase(widget);
    return;
  }
  m_timers[widget] = ticks;
  onTickWorkQueued();
}

int32_t Pane::getTimerTicks(const Widget* widget) const
{
  // The map's key type is a non-const pointer, so the lookup needs the cast; nothing is written
  // through it.
  const auto it = m_timers.find(const_cast<Widget*>(widget));
  return it == m_timers.end() ? 0 : it->second;
}

void Pane::timerTick()
{
  // Posted calls run before the timers, so a posted call can arm or disarm a timer before this
  // tick counts.
  runPostedCalls();
  // onTimer may re-arm, disarm, remove or destroy widgets: walk a copy of the keys and look each
  // one up again before touching it.
  std::vector<Widget*> armed;
  armed.reserve(m_timers.size());
  for (const auto& entry : m_timers)
    armed.push_back(entry.first);
  for (Widget* widget : armed) {
    const auto it = m_timers.find(widget);
    if (it == m_timers.end() || it->second <= 0)
      continue;
    if (!widget->hasFlags(WidgetFlag::Visible | WidgetFlag::EffectivelyVisible))
      continue;
    // Timers are one-shot: setTimer(w, 3) fires on the third counted tick. The entry then reaches
    // 0 and is erased below unless onTimer armed it again.
    if (--it->second == 0) {
      // The lock keeps the widget alive while onTimer runs, even if onTimer removes the widget
      // from the tree. It is empty for a widget not owned by a shared_ptr.
      const Widget::Ptr keep = widget->weak_from_this().lock();
      widget->onTimer();
    }
  }
  std::erase_if(m_timers, [](const auto& entry) { return entry.second <= 0; });
}

void Pane::post(std::function<void()> call)
{
  if (!call)
    return;
  {
    const std::lock_guard lock(m_postedMutex);
    m_posted.push_back(std::move(call));
  }
  // The flag is set after the call is queued, so a tick that sees the flag also finds the call.
  m_hasPosted.store(true);
  onTickWorkQueued();
}

bool Pane::hasTickWork() const
{
  // Sequentially consistent, paired with the queuing side: a window that marks itself paused and
  // then finds no work cannot miss work queued at the same time, since that side then sees it
  // paused and wakes it.
  return m_dirtyFlags.load() != 0 || m_hasPosted.load() || !m_timers.empty();
}

void Pane::runPostedCalls()
{
  // The flag is cleared before the list is taken. A post that races with this sets the flag again,
  // so its call runs at the next tick and is not lost.
  if (!m_hasPosted.exchange(false, std::memory_order_acq_rel))
    return;
  std::vector<std::function<void()>> calls;
  {
    const std::lock_guard lock(m_postedMutex);
    calls.swap(m_posted);
  }
  // The calls run outside the lock, so a call may post again; such calls wait for the next tick.
  for (const auto& call : calls)
    call();
}

} // namespace Kelo::Trellis
