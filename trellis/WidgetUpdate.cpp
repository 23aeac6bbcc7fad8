// The widget's part of the pane's passes: attaching and detaching, the update of styles, layout
// and rectangles, shapes, and the collection of the area to repaint.
#include "trellis/Pane.h"
#include "trellis/Widget.h"

#include <utility>

namespace Kelo::Trellis {

// A visible widget is attached and brought up to date (enablement, style, paint order, rectangle,
// timer), then its children. An invisible one is detached. Either way the shape is rebuilt from
// the children at the end.
void Widget::updateWidget(Pane& pane, const Facet::Rect& clip, bool trackRepaint)
{
  if (m_flags & WidgetFlag::Visible) {
    if (!(m_flags & WidgetFlag::Attached))
      attach(pane);
    recomputeEffectiveEnabled();
    if (m_flags & WidgetFlag::StyleStale)
      applyStyle();
    getChildrenInPaintOrder();
    const bool layoutPending = std::exchange(m_layoutPending, false);
    // The origin depends on the parent's origin, so a parent moved in this pass forces a
    // recompute. RectChanged lasts only while this subtree is walked; it is cleared below once the
    // children are done.
    if (layoutPending || (m_parent && (m_parent->m_flags & WidgetFlag::RectChanged))) {
      computeRectangle(clip, trackRepaint);
      m_flags |= WidgetFlag::RectChanged | WidgetFlag::FrameTickPending;
    }
    // The timer is handed to the pane only here, after attach, because the pane keeps it.
    if (m_pendingTimerTicks != 0) {
      pane.setTimer(this, m_pendingTimerTicks);
      m_pendingTimerTicks = 0;
    }
    // Only the widget's own layout fires this, not a move caused by its parent.
    if (layoutPending)
      onGeometryChanged();
    const Facet::Rect clipForChildren = childClip();
    // Callbacks may change the children; a copy keeps the walk valid.
    const std::vector<Ptr> children = m_children;
    for (const Ptr& child : children)
      if (child->m_parent == this)
        child->updateWidget(pane, clipForChildren, trackRepaint);
    onUpdated();
    m_flags &= ~WidgetFlag::RectChanged;
  } else if ((m_flags & WidgetFlag::Attached) || m_pane != &pane) {
    detach(pane);
  }
  // Children with an empty visible rectangle add nothing. Detach empties it, so a detached subtree
  // adds no shape.
  m_shape.clear();
  for (const Ptr& child : m_children)
    child->getShape(m_shape);
}

// A new pane marks the style stale. Only the first attach sets a layout and fires the callbacks.
// Only visible children are attached.
void Widget::attach(Pane& pane)
{
  if (m_pane != &pane) {
    m_pane = &pane;
    m_flags |= WidgetFlag::StyleStale;
    discardStyleCaches();
  }
  recomputeEffectiveVisibility();
  if (!(m_flags & WidgetFlag::Attached)) {
    m_flags |= WidgetFlag::Attached;
    // A widget coming into view needs its rectangle.
    m_layoutPending = true;
    onAttachChanged(true);
    onVisibilityChanged(true);
  }
  for (const Ptr& child : std::vector<Ptr>(m_children))
    if (child->m_flags & WidgetFlag::Visible)
      child->attach(pane);
}

// Keeps the pane link even while detached. It recurses into every child, visible or not.
void Widget::detach(Pane& pane)
{
  pane.clearInputWithin(this);
  if (m_pane != &pane) {
    m_pane = &pane;
    discardStyleCaches();
  }
  recomputeEffectiveVisibility();
  if (m_flags & WidgetFlag::Attached) {
    m_flags &= ~WidgetFlag::Attached;
    m_visibleRect = {};
    onAttachChanged(false);
    onVisibilityChanged(false);
  }
  pane.forgetStates(this);
  for (const Ptr& child : std::vector<Ptr>(m_children))
    child->detach(pane);
}

// Parent origin (100,50), margins left 4 and top 2, child offset (0,-10) and position (10,5) give
// the origin (114,47).
void Widget::computeRectangle(const Facet::Rect& clip, bool trackRepaint)
{
  Facet::Point origin = m_position;
  if (m_parent) {
    origin.x += m_parent->m_origin.x + m_parent->m_margins.left + m_parent->m_childOffset.x;
    origin.y += m_parent->m_origin.y + m_parent->m_margins.top + m_parent->m_childOffset.y;
  }
  const Facet::Rect rect = Facet::Rect::fromSize(origin.x, origin.y, m_size.width, m_size.height);
  const Facet::Rect visible = m_freeFloating ? rect : rect.intersected(clip);
  // Both the old and the new visible rectangle are damaged, and only when they differ.
  if (visible != m_visibleRect && trackRepaint && m_pane) {
    m_pane->addGeometryDamage(m_visibleRect);
    m_pane->addGeometryDamage(visible);
  }
  m_origin = origin;
  m_visibleRect = visible;
}

bool Widget::getShape(Facet::Region& shape) const
{
  if (m_visibleRect.isEmpty())
    return false;
  // ShapeIsRect takes precedence over ShapeIsContent. Otherwise the union of the children's shapes
  // from the last update is used.
  if (m_flags & WidgetFlag::ShapeIsRect) {
    shape.add(getRect());
    return true;
  }
  if (m_flags & WidgetFlag::ShapeIsContent) {
    shape.add(getContentRect().translated(m_origin.x, m_origin.y));
    return true;
  }
  if (m_shape.isEmpty())
    return false;
  shape.add(m_shape);
  return true;
}

eRepaintArea Widget::getRepaintArea(Facet::Region& /*area*/, uint32_t /*requestBits*/)
{
  // With this default, any request bit repaints the whole visible rectangle.
  return eRepaintArea::eWholeWhenRequested;
}

void Widget::collectRepaint(Facet::Region& region)
{
  // The exchange takes and clears the bits at once, so a request from another thread made after it
  // counts for the next pass.
  const uint32_t bits = m_repaintRequest.exchange(0, std::memory_order_acq_rel);
  Facet::Region area;
  const eRepaintArea answer = getRepaintArea(area, bits);
  // A whole repaint covers the children, so their requests are dropped. Otherwise the region and
  // the dirty area are moved by the origin into pane coordinates.
  if (answer == eRepaintArea::eWhole || (answer == eRepaintArea::eWholeWhenRequested && bits != 0)) {
    region.add(m_visibleRect);
    for (const Ptr& child : m_children)
      child->clearRepaintRequests();
  } else {
    if (answer == eRepaintArea::eRegion)
      region.addTranslated(area, m_origin.x, m_origin.y);
    if (!m_dirty.isEmpty())
      region.addTranslated(m_dirty, m_origin.x, m_origin.y);
    for (const Ptr& child : m_children)
      if (child->m_flags & WidgetFlag::Attached)
        child->collectRepaint(region);
  }
  m_dirty.clear();
}

void Widget::clearRepaintRequests()
{
  // Stops at a detached widget, leaving its subtree's requests in place.
  if (!(m_flags & WidgetFlag::Attached))
    return;
  m_repaintRequest.store(0, std::memory_order_release);
  m_dirty.clear();
  for (const Ptr& child : m_children)
    child->clearRepaintRequests();
}

} // namespace Kelo::Trellis
