// Tree operations and the setters of a widget's state and geometry.
#include "trellis/Widget.h"

#include "trellis/Pane.h"

#include <algorithm>

namespace Kelo::Trellis {

namespace {
// The limits of style classes: a widget that has a style is never smaller than this.
constexpr int32_t kStyledMinimum = 18;

// A maximum of zero or less means no maximum. With a minimum of 18 and a maximum of 300, 10
// becomes 18 and 500 becomes 300.
int32_t clampToLimits(int32_t value, int32_t minimum, int32_t maximum)
{
  value = std::max(value, minimum);
  if (maximum > 0)
    value = std::min(value, maximum);
  return value;
}
} // namespace

Widget::Widget() = default;

// Children are detached and lose their pane before this widget goes away. The parent's tick counts
// drop by this subtree's share.
Widget::~Widget()
{
  for (const Ptr& child : m_children) {
    child->leavePane();
    child->m_parent = nullptr;
  }
  if (m_parent)
    m_parent->addTickCount(-subtreeTickCount());
  if (m_pane)
    m_pane->forgetWidget(this);
  discardStyleCaches();
}

// The default passes wheel input up to the parent until some widget handles it; at the root it is
// dropped.
void Widget::onWheel(const tWidgetWheelData& data, int32_t axis)
{
  if (m_parent)
    m_parent->onWheel(data, axis);
}

const std::string* Widget::styleAttribute(InternedName name) const
{
  return getAttribute(name);
}

IStyleElement::tStates Widget::styleStates() const
{
  tStates states;
  states[tStateSelector::eEnabled] = isEffectivelyEnabled();
  states[tStateSelector::eSelected] = hasFlags(WidgetFlag::Selected);
  if (m_pane) {
    // Down holds only while this widget is the pressed one and the primary button is still held.
    states[tStateSelector::eDown] = m_pane->getPressed() == this && m_pane->isButtonHeld(WidgetMouse::PrimaryButton);
    states[tStateSelector::eOver] = m_pane->getHovered() == this;
    states[tStateSelector::eFocus] = m_pane->getFocus() == this;
    states[tStateSelector::eInput] = m_pane->getInput() == this;
  }
  states[tStateSelector::eDormant] = isDormant();
  return states;
}

StyleSheet* Widget::styleSheet() const
{
  return m_pane ? m_pane->getStyleSheet() : nullptr;
}

// ---- Tree.

void Widget::addChild(const Ptr& child, InternedName id)
{
  if (!child || child.get() == this)
    return;
  // The previous parent may hold the only other reference.
  const Ptr keep = child; // NOLINT(performance-unnecessary-copy-initialization)
  // Adding a child this widget already holds removes it and appends it again, so it moves to the
  // end.
  child->m_id = id;
  if (child->m_parent)
    child->m_parent->removeChild(child.get());
  child->m_parent = this;
  // Cached candidates depend on the ancestors, which just changed.
  child->discardSubtreeStyleCaches();
  child->setPaneOfSubtree(m_pane);
  child->markStyleStale();
  child->m_layoutPending = true;
  child->requestRepaint();
  m_children.push_back(child);
  m_paintOrder.clear();
  addTickCount(child->subtreeTickCount());
  discardStyleCaches();
  // A new child needs a place: the parent lays out again.
  invalidate();
}

// keep holds the child alive after the vector's reference is erased, while leavePane and the
// parent reset run. Its tick count is subtracted from this widget and every ancestor.
void Widget::removeChild(Widget* child)
{
  const auto it =
      std::find_if(m_children.begin(), m_children.end(), [&](const Ptr& entry) { return entry.get() == child; });
  if (it == m_children.end())
    return;
  const Ptr keep = *it;
  m_children.erase(it);
  m_paintOrder.clear();
  addTickCount(-child->subtreeTickCount());
  child->leavePane();
  child->m_parent = nullptr;
  invalidate();
}

// leavePane on the old pane already clears the children's pane, and the loop then hands each of
// them the new one.
void Widget::setPaneOfSubtree(Pane* pane)
{
  if (m_pane != pane) {
    if (m_pane)
      leavePane();
    m_pane = pane;
    discardStyleCaches();
  }
  for (const Ptr& child : m_children)
    child->setPaneOfSubtree(pane);
}

// Children leave first. An attached widget is detached and told so before the pane forgets it, and
// its visible rectangle is cleared.
void Widget::leavePane()
{
  for (const Ptr& child : m_children)
    child->leavePane();
  if (!m_pane)
    return;
  Pane* pane = m_pane;
  if (m_flags & WidgetFlag::Attached) {
    m_flags &= ~WidgetFlag::Attached;
    onAttachChanged(false);
  }
  pane->forgetWidget(this);
  m_pane = nullptr;
  m_visibleRect = {};
  discardStyleCaches();
}

// The delta is added to this widget and every ancestor. A grandchild turning frame ticks on adds 1
// to both its parent and its grandparent.
void Widget::addTickCount(int32_t delta)
{
  if (delta == 0)
    return;
  for (Widget* widget = this; widget; widget = widget->m_parent)
    widget->m_tickCount += delta;
}

int32_t Widget::subtreeTickCount() const
{
  return ((m_flags & WidgetFlag::FrameTicks) ? 1 : 0) + m_tickCount;
}

// The cache is rebuilt whenever its size differs from the child list; addChild, removeChild and
// setZIndex clear it. The sort is stable and puts the lowest z first. For children A(z 0), B(z 1)
// and C(z 0), the order is A, C, B.
const std::vector<Widget*>& Widget::getChildrenInPaintOrder()
{
  if (m_paintOrder.size() != m_children.size()) {
    m_paintOrder.clear();
    m_paintOrder.reserve(m_children.size());
    for (const Ptr& child : m_children)
      m_paintOrder.push_back(child.get());
    std::stable_sort(m_paintOrder.begin(), m_paintOrder.end(),
                     [](const Widget* a, const Widget* b) { return a->m_zIndex < b->m_zIndex; });
  }
  return m_paintOrder;
}

// ---- State.

void Widget::setFlag(uint32_t flag, bool on)
{
  const uint32_t old = m_flags;
  m_flags = on ? (m_flags | flag) : (m_flags & ~flag);
  if (m_flags != old)
    requestRepaint();
}

void Widget::recomputeEffectiveVisibility()
{
  // Visibility depends on the parent's flags as checked by hasFlags, and it is recomputed down the
  // whole subtree.
  const bool parentVisible = !m_parent || m_parent->hasFlags(WidgetFlag::Visible | WidgetFlag::EffectivelyVisible);
  if ((m_flags & WidgetFlag::Visible) && parentVisible)
    m_flags |= WidgetFlag::EffectivelyVisible;
  else
    m_flags &= ~WidgetFlag::EffectivelyVisible;
  for (const Ptr& child : m_children)
    child->recomputeEffectiveVisibility();
}

void Widget::recomputeEffectiveEnabled()
{
  if (!m_parent || m_parent->isEffectivelyEnabled())
    m_flags |= WidgetFlag::EffectivelyEnabled;
  else
    m_flags &= ~WidgetFlag::EffectivelyEnabled;
  for (const Ptr& child : m_children)
    child->recomputeEffectiveEnabled();
}

void Widget::setVisible(bool visible)
{
  const uint32_t old = m_flags;
  m_flags = visible ? (m_flags | WidgetFlag::Visible) : (m_flags & ~WidgetFlag::Visible);
  recomputeEffectiveVisibility();
  // The comparison uses the flags as they are after the recomputation, so a change in effective
  // visibility alone also counts.
  if (m_flags == old)
    return;
  if (m_parent)
    m_parent->invalidate();
  m_layoutPending = true;
  requestUpdate();
  requestRepaint();
}

void Widget::setEnabled(bool enabled)
{
  const bool wasEffective = isEffectivelyEnabled();
  m_flags = enabled ? (m_flags | WidgetFlag::Enabled) : (m_flags & ~WidgetFlag::Enabled);
  for (const Ptr& child : m_children)
    child->recomputeEffectiveEnabled();
  if (wasEffective != isEffectivelyEnabled())
    requestRepaint();
}

void Widget::setHoverRepaint(bool on)
{
  m_flags = on ? (m_flags | WidgetFlag::HoverRepaint) : (m_flags & ~WidgetFlag::HoverRepaint);
  // Turning hover repainting off while hovered clears the pane's hover.
  if (!on && m_pane && m_pane->getHovered() == this)
    m_pane->setHovered(nullptr);
}

void Widget::setAttribute(InternedName name, std::string text)
{
  const auto it = m_attributes.find(name);
  // Setting an unchanged value marks nothing stale and requests no repaint.
  if (it != m_attributes.end() && it->second == text)
    return;
  m_attributes[name] = std::move(text);
  markStyleStale();
  requestRepaint();
}

const std::string* Widget::getAttribute(InternedName name) const
{
  const auto it = m_attributes.find(name);
  return it == m_attributes.end() ? nullptr : &it->second;
}

void Widget::setStyleClass(std::string_view name)
{
  m_styleClass = InternedName(name);
  discardSubtreeStyleCaches();
  // Styling a widget sets its minimum to 18 by 18 and resets its size to that minimum.
  m_minWidth = kStyledMinimum;
  m_minHeight = kStyledMinimum;
  setSize(m_minWidth, m_minHeight);
  markStyleStale();
  requestRepaint();
}

void Widget::markStyleStale()
{
  m_flags |= WidgetFlag::StyleStale;
  for (const Ptr& child : m_children)
    child->markStyleStale();
  requestUpdate();
}

// ---- Geometry.

Facet::Rect Widget::rectInParent() const
{
  // Adds the parent's left and top margins and child offset. Position (5, 5) with margins 10 and 4
  // and offset (0, -20) gives (15, -11).
  int32_t x = m_position.x;
  int32_t y = m_position.y;
  if (m_parent) {
    x += m_parent->m_margins.left + m_parent->m_childOffset.x;
    y += m_parent->m_margins.top + m_parent->m_childOffset.y;
  }
  return Facet::Rect::fromSize(x, y, m_size.width, m_size.height);
}

Facet::Rect Widget::getContentRect() const
{
  // The rectangle is in widget coordinates, inset by the margins. Size 100 by 40 with margins of 4
  // gives {4, 4, 96, 36}, and margins larger than the size give an empty rectangle.
  const Facet::Rect content{m_margins.left, m_margins.top, m_size.width - m_margins.right,
                            m_size.height - m_margins.bottom};
  return content.isEmpty() ? Facet::Rect{} : content;
}

Facet::Rect Widget::childClip() const
{
  return m_visibleRect.intersected(getContentRect().translated(m_origin.x, m_origin.y));
}

void Widget::setPosition(int32_t x, int32_t y)
{
  if (m_position == Facet::Point{x, y})
    return;
  // The old rectangle is marked dirty before the move, so the area left behind is repainted.
  if (m_parent && hasFlags(WidgetFlag::Painted) && m_parent->hasFlags(WidgetFlag::Painted))
    m_parent->m_dirty.add(rectInParent());
  m_position = {x, y};
  // The rectangle follows at the next update.
  m_layoutPending = true;
  requestUpdate();
  requestRepaint();
}

void Widget::setFreeFloating(bool on)
{
  if (m_freeFloating == on)
    return;
  m_freeFloating = on;
  if (m_parent)
    m_parent->invalidate();
  m_layoutPending = true;
  requestUpdate();
}

void Widget::setSize(int32_t width, int32_t height)
{
  setSizeChecked(clampToLimits(width, m_minWidth, m_maxWidth), clampToLimits(height, m_minHeight, m_maxHeight));
}

void Widget::setSizeChecked(int32_t width, int32_t height)
{
  if (m_size == Facet::Size{width, height})
    return;
  const Facet::Rect old = rectInParent();
  m_size = {width, height};
  // A new size lays out this widget's children and gives it a new rectangle.
  m_layoutPending = true;
  requestUpdate();
  // A laid-out widget makes its parent lay out again. An explicitly positioned or free-floating
  // widget only marks its old rectangle dirty in the parent.
  if (!isExplicitlyPositioned() && !m_freeFloating)
    requestParentLayout();
  else if (m_parent)
    m_parent->m_dirty.add(old);
  requestRepaint();
}

void Widget::setWidth(int32_t width)
{
  setSize(width, m_size.height);
}

void Widget::setHeight(int32_t height)
{
  setSize(m_size.width, height);
}

void Widget::setMinimumSize(int32_t width, int32_t height)
{
  m_minWidth = width;
  m_minHeight = height;
  // Re-applies the clamp so the current size follows the new limits.
  setSize(m_size.width, m_size.height);
}

void Widget::setMaximumSize(int32_t width, int32_t height)
{
  m_maxWidth = width;
  m_maxHeight = height;
  setSize(m_size.width, m_size.height);
}

void Widget::setMargins(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
  const tMargins margins{left, top, right, bottom};
  if (m_margins == margins)
    return;
  m_margins = margins;
  // The content area moved: the children need new rectangles.
  m_layoutPending = true;
  requestUpdate();
  requestRepaint();
}

void Widget::setChildOffset(int32_t x, int32_t y)
{
  if (m_childOffset == Facet::Point{x, y})
    return;
  m_childOffset = {x, y};
  m_layoutPending = true;
  requestUpdate();
  requestRepaint();
}

void Widget::setZIndex(int32_t z)
{
  if (m_zIndex == z)
    return;
  m_zIndex = z;
  if (m_parent) {
    // A z change reorders the siblings, so the parent's paint order is rebuilt.
    m_parent->m_paintOrder.clear();
    requestParentLayout();
  }
}

// ---- Requests.

void Widget::setTimer(int32_t ticks)
{
  // Without a pane, the request is stored in m_pendingTimerTicks.
  if (m_pane)
    m_pane->setTimer(this, ticks);
  else
    m_pendingTimerTicks = ticks;
}

void Widget::requestRepaint(uint32_t bits)
{
  Pane* pane = m_pane;
  if (!pane)
    return;
  // Requests are OR-ed together, so several before the next update accumulate, and zero stands for
  // the default bit.
  m_repaintRequest.fetch_or(bits != 0 ? bits : kDefaultRepaintBit, std::memory_order_acq_rel);
  pane->setDirtyFlags(Pane::kRepaintNeeded);
}

void Widget::requestUpdate()
{
  if (m_pane)
    m_pane->setDirtyFlags(Pane::kUpdateNeeded);
}

void Widget::requestParentLayout()
{
  if (m_parent)
    m_parent->invalidate();
  else
    requestUpdate();
}

void Widget::invalidate()
{
  // With RepaintParent the rectangle waits for the next update. Otherwise an attached widget
  // computes it at once, clipped by the parent's child area or by the pane.
  if (m_flags & WidgetFlag::RepaintParent) {
    if (m_pane)
      m_pane->setDirtyFlags(Pane::kRepaintNeeded | Pane::kUpdateNeeded);
    m_layoutPending = true;
    requestRepaint();
    return;
  }
  if (m_pane && (m_flags & WidgetFlag::Attached))
    computeRectangle(m_parent ? m_parent->childClip() : m_pane->getRect(), true);
  requestRepaint();
  if (m_parent)
    m_parent->requestRepaint();
}

void Widget::setFrameTicks(bool on)
{
  if (hasFlags(WidgetFlag::FrameTicks) == on)
    return;
  m_flags = on ? (m_flags | WidgetFlag::FrameTicks) : (m_flags & ~WidgetFlag::FrameTicks);
  // The parent's addTickCount climbs through every ancestor, keeping their counts in step.
  if (m_parent)
    m_parent->addTickCount(on ? 1 : -1);
}

} // namespace Kelo::Trellis
