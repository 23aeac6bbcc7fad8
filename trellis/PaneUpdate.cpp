// The pane's passes: update (styles, layouts, rectangles), repaint collection and painting.
#include "trellis/Pane.h"

namespace Kelo::Trellis {

namespace {
// Flags required for a widget to be painted or to receive frame ticks.
constexpr uint32_t kPaintedFlags = WidgetFlag::Visible | WidgetFlag::EffectivelyVisible | WidgetFlag::Painted;
} // namespace

Facet::Region Pane::update()
{
  Facet::Region region;
  if (!m_root)
    return region;
  // Geometry damage from the rounds comes first; repaint requests are added only when some widget
  // asked for one. Without a root the region is empty.
  const bool repaint = runUpdateRounds(true);
  region = std::move(m_geometryDamage);
  m_geometryDamage.clear();
  if (repaint) {
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it)
      if ((*it)->hasFlags(WidgetFlag::Attached))
        (*it)->collectRepaint(region);
    if (m_root->hasFlags(WidgetFlag::Attached))
      m_root->collectRepaint(region);
  }
  region.intersect(getRect());
  return region;
}

bool Pane::runUpdateRounds(bool trackRepaint)
{
  // exchange reads and clears in one step, so a request made while a round runs sets the flag
  // again and is picked up by the next exchange.
  uint32_t flags = m_dirtyFlags.exchange(0, std::memory_order_acq_rel);
  bool repaint = (flags & kRepaintNeeded) != 0;
  // Widgets that change each other's sizes could ask for updates forever, so one call runs a
  // limited number of rounds. What is still asked for after the last round stays asked for: the
  // next call (the next tick) carries on instead of leaving layouts pending for good.
  for (int round = 0; (flags & kUpdateNeeded) && round < kMaxUpdateRounds; ++round) {
    const Facet::Rect clip = getRect();
    // Copies of the root pointer and the overlay list keep the iteration valid when updateWidget
    // replaces or removes them.
    const Widget::Ptr root = m_root;
    root->updateWidget(*this, clip, trackRepaint);
    for (const Widget::Ptr& overlay : std::vector<Widget::Ptr>(m_overlays))
      overlay->updateWidget(*this, clip, trackRepaint);
    flags = m_dirtyFlags.exchange(0, std::memory_order_acq_rel);
    repaint = repaint || (flags & kRepaintNeeded) != 0;
  }
  if (flags & kUpdateNeeded)
    setDirtyFlags(kUpdateNeeded);
  return repaint;
}

void Pane::updateLayout()
{
  if (!m_root)
    return;
  // Runs the same rounds without repaint tracking and discards their damage. kRepaintNeeded is
  // raised again so that a later update still collects the repaint.
  const bool repaint = runUpdateRounds(false);
  m_geometryDamage.clear();
  if (repaint)
    setDirtyFlags(kRepaintNeeded);
  m_root->invalidate();
}

void Pane::paint(Canvas& canvas, const Facet::Region& dirty, ePaintMode mode)
{
  m_pictureScale = canvas.getScale();
  if (!m_root)
    return;
  Facet::Region region = dirty;
  // An empty dirty region means the whole root. ePaintFrameTicksOnly paints nothing and skips the
  // clip; ePaintRoot paints the root only, and ePaintAll paints the overlays too.
  if (region.isEmpty())
    region.add(Facet::Rect{0, 0, m_root->getWidth(), m_root->getHeight()});
  if (mode != ePaintFrameTicksOnly) {
    region.intersect(m_root->getRect());
    canvas.resetOrigin();
    canvas.setClip(region.bounds());
  }
  if ((mode == ePaintRoot || mode == ePaintAll) && region.intersects(m_root->getVisibleRect()))
    paintWidget(*m_root, canvas, region);
  if (mode == ePaintAll)
    for (const Widget::Ptr& overlay : std::vector<Widget::Ptr>(m_overlays))
      if (region.intersects(overlay->getVisibleRect()))
        paintWidget(*overlay, canvas, region);
  canvas.resetOrigin();
  canvas.clearClip();

  runFrameTicks(*m_root);
  for (const Widget::Ptr& overlay : std::vector<Widget::Ptr>(m_overlays))
    runFrameTicks(*overlay);
}

// Paints the background pass, then the children in z order, then the foreground pass over them.
// Each pass sets the widget's origin and restores the previous one. Free-floating children and
// children outside the dirty region are skipped.
void Pane::paintWidget(Widget& widget, Canvas& canvas, const Facet::Region& dirty)
{
  if (widget.m_visibleRect.isEmpty() || !widget.hasFlags(kPaintedFlags))
    return;
  PaintContext context{canvas,
                       dirty,
                       widget.m_visibleRect,
                       ePaintPass::eBackground,
                       m_pictureScale,
                       CanvasPoint{widget.m_origin.x, widget.m_origin.y}};
  const auto paintPass = [&](ePaintPass pass) {
    context.pass = pass;
    const CanvasPoint previous = canvas.getOrigin();
    canvas.setOrigin(context.origin);
    widget.paint(context);
    canvas.setOrigin(previous);
  };
  if (widget.m_flags & WidgetFlag::PaintBackground)
    paintPass(ePaintPass::eBackground);
  for (Widget* child : widget.getChildrenInPaintOrder())
    if (!child->m_freeFloating && dirty.intersects(child->m_visibleRect))
      paintWidget(*child, canvas, dirty);
  if (widget.m_flags & WidgetFlag::PaintForeground)
    paintPass(ePaintPass::eForeground);
}

void Pane::runFrameTicks(Widget& widget)
{
  if (!widget.hasFlags(WidgetFlag::Attached | kPaintedFlags))
    return;
  // The pending bit is cleared before the call, so a handler that sets it again keeps it for the
  // next frame.
  if (widget.hasFlags(WidgetFlag::FrameTicks | WidgetFlag::FrameTickPending)) {
    widget.m_flags &= ~WidgetFlag::FrameTickPending;
    widget.onFrameTick();
  }
  // m_tickCount counts the widgets below this one that use frame ticks; at zero the subtree is not
  // walked.
  if (widget.m_tickCount == 0)
    return;
  for (const Widget::Ptr& child : std::vector<Widget::Ptr>(widget.m_children))
    runFrameTicks(*child);
}

} // namespace Kelo::Trellis
