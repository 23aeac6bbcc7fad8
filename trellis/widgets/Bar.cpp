/*
 * Lays out a bar's children one after another along its direction, each stretched across the bar.
 * The setters for direction, spacing and flexible child mark the layout pending, and applyStyle
 * reads the spacing and then reports style rules that clash with the bar's own sizing. On each
 * geometry change, onGeometryChanged optionally fits the breadth to the children, then gives the
 * flexible child the leftover length, then places every child that takes part.
 */
#include "trellis/widgets/Bar.h"

#include "trellis/style/StyleErrorListeners.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/style/StylePropertyNames.h"

#include <fmt/format.h>

#include <algorithm>

namespace Kelo::Trellis {

void Bar::init(int32_t direction, std::string_view styleClass)
{
  // The direction is set before the style class is taken, so the style is applied to a bar that
  // already knows its orientation.
  setDirection(direction);
  setPaintHook([](Bar& bar, const PaintContext& context) { bar.m_painter.paintBackground(bar, context); });
  requestRepaint();
  setStyleClass(styleClass);
}

InternedName Bar::getClassName() const
{
  static const InternedName name("Bar");
  return name;
}

void Bar::setDirection(int32_t direction)
{
  // Setting the same direction again returns early, with no layout pass and no repaint.
  if (m_direction == direction)
    return;
  m_direction = direction;
  setLayoutPending();
  requestUpdate();
  requestRepaint();
}

void Bar::setSpacing(int32_t spacing)
{
  if (m_spacing == spacing)
    return;
  m_spacing = spacing;
  setLayoutPending();
  requestUpdate();
}

void Bar::setFlexibleChild(int32_t index)
{
  if (m_flexibleChild == index)
    return;
  m_flexibleChild = index;
  setLayoutPending();
  requestUpdate();
}

void Bar::setBreadthFromChildren()
{
  // Once set, this function runs at the start of every onGeometryChanged, and reportContradictions
  // treats its presence as breadth being computed automatically.
  m_breadthFunction = [this] { fitBreadthToChildren(); };
  setUpdateHook([](Bar& bar) { bar.fitBreadthToChildren(); });
  requestRepaint();
  // Taking the breadth from the children also switches automatic length off.
  m_lengthAutomatic = false;
}

bool Bar::takesPart(const Widget& child)
{
  // Used by sizeFlexibleChild and arrangeChildren. A child placed explicitly or floating freely
  // keeps its own position and is not counted in the flexible child's leftover length.
  return child.hasFlags(WidgetFlag::Visible | WidgetFlag::EffectivelyVisible) && !child.isExplicitlyPositioned() &&
         !child.isFreeFloating();
}

void Bar::applyStyle()
{
  // The current spacing is the default, so a style without "spacing" keeps whatever setSpacing
  // gave.
  m_spacing = getStyleInt(*this, stylePropertyNames().spacing, m_spacing);
  Widget::applyStyle();
  // Runs after Widget::applyStyle, so the style rules it looks up are the ones just applied.
  reportContradictions();
}

void Bar::reportContradictions()
{
  const std::string& id = getId().text();
  std::string source;
  if (m_breadthFunction) {
    const char* breadth = isHorizontal() ? "height" : "width";
    // findStyleRuleSource fills `source` with the stylesheet location that the message reports.
    if (findStyleRuleSource(breadth, source))
      notifyStyleErrorListeners(fmt::format("Layout contradiction - {0} of Bar {1} is given at line {2} of the "
                                            "stylesheet but also computed automatically by styleBreadthXXX!!!",
                                            breadth, id, source));
  }
  // The length checks apply only to bars whose length is automatic.
  if (!m_lengthAutomatic)
    return;
  if (m_flexibleChild >= 0)
    notifyStyleErrorListeners(
        fmt::format(" Layout contradiction - Bar {0} has a flexible element, but is also computed automatically by "
                    "styleLengthXXX!!!",
                    id));
  const char* length = isHorizontal() ? "width" : "height";
  if (findStyleRuleSource(length, source))
    notifyStyleErrorListeners(fmt::format("Layout contradiction - {0} of Bar {1} is given at line {2} of the "
                                          "stylesheet but also computed automatically by styleLengthXXX!!!",
                                          length, id, source));
}

void Bar::onGeometryChanged()
{
  // The breadth is fitted first so that crossHeight and crossWidth in arrangeChildren see the
  // final cross size. The flexible child is sized before the arrangement, so the positions include
  // its new length.
  if (m_breadthFunction)
    m_breadthFunction();
  sizeFlexibleChild();
  arrangeChildren(*this, m_direction, m_spacing);
}

void Bar::sizeFlexibleChild()
{
  const auto& children = getChildren();
  // An index of −1, an index past the last child, or a flexible child that does not take part
  // leaves all sizes as they are.
  if (m_flexibleChild < 0 || size_t(m_flexibleChild) >= children.size())
    return;
  Widget& flexible = *children[size_t(m_flexibleChild)];
  if (!takesPart(flexible))
    return;
  const bool horizontal = isHorizontal();
  const auto lengthOf = [&](const Widget& child) {
    const tMargins& outer = child.getOuterMargins();
    return horizontal ? child.getWidth() + outer.left + outer.right : child.getHeight() + outer.top + outer.bottom;
  };
  // One spacing is added per other child, which equals the number of gaps. For example, a bar 300
  // wide with margins 10 and 10, two others 50 wide and spacing 5 gives others = 110 and a
  // flexible width of 300 − 20 − 110 = 170.
  int32_t others = 0;
  for (const Ptr& child : children)
    if (child.get() != &flexible && takesPart(*child))
      others += lengthOf(*child) + m_spacing;
  const tMargins& margins = getMargins();
  const tMargins& outer = flexible.getOuterMargins();
  if (horizontal)
    flexible.setSize(getWidth() - margins.left - margins.right - outer.left - outer.right - others,
                     flexible.getHeight());
  else
    flexible.setSize(flexible.getWidth(),
                     getHeight() - margins.top - margins.bottom - outer.top - outer.bottom - others);
}

void Bar::arrangeChildren(Widget& widget, int32_t direction, int32_t spacing)
{
  const tMargins& margins = widget.getMargins();
  const Facet::Point offset = widget.getChildOffset();
  const int32_t crossHeight = widget.getHeight() - margins.bottom - margins.top - offset.y;
  const int32_t crossWidth = widget.getWidth() - margins.right - offset.x - margins.left;
  // Sizes set here can change the children: walk a copy.
  const std::vector<Ptr> children = widget.getChildren(); // NOLINT(performance-unnecessary-copy-initialization)
  // Each case stretches the children to the cross size minus their outer margins. Any direction
  // other than the four named ones moves nothing.
  switch (direction) {
  case kLeftToRight: {
    int32_t position = 0;
    for (const Ptr& child : children) {
      if (!takesPart(*child))
        continue;
      const tMargins& outer = child->getOuterMargins();
      child->setPosition(position + outer.left, outer.top);
      child->setHeight(crossHeight - outer.bottom - outer.top);
      // The next child starts after this child's width, both outer margins and one spacing.
      position += child->getWidth() + outer.right + outer.left + spacing;
    }
    break;
  }
  case kTopToBottom: {
    int32_t position = 0;
    for (const Ptr& child : children) {
      if (!takesPart(*child))
        continue;
      const tMargins& outer = child->getOuterMargins();
      child->setPosition(outer.left, position + outer.top);
      child->setWidth(crossWidth - outer.right - outer.left);
      position += outer.bottom + outer.top + child->getHeight() + spacing;
    }
    break;
  }
  case kRightToLeft: {
    // The first child goes at the far end. For example, with content width 200, a child 40 wide
    // with no outer margins lands at x = 160, and the next edge is 160 − spacing.
    int32_t edge = widget.getWidth() - margins.left - margins.right;
    for (const Ptr& child : children) {
      if (!takesPart(*child))
        continue;
      const tMargins& outer = child->getOuterMargins();
      const int32_t x = edge - child->getWidth() - outer.right;
      child->setPosition(x, outer.top);
      child->setHeight(crossHeight - outer.bottom - outer.top);
      edge = x - outer.left - spacing;
    }
    break;
  }
  case kBottomToTop: {
    // This mirrors kRightToLeft along the height: the first child sits at the bottom and each next
    // one above it.
    int32_t edge = widget.getHeight() - margins.top - margins.bottom;
    for (const Ptr& child : children) {
      if (!takesPart(*child))
        continue;
      const tMargins& outer = child->getOuterMargins();
      const int32_t y = edge - outer.bottom - child->getHeight();
      child->setPosition(outer.left, y);
      child->setWidth(crossWidth - outer.right - outer.left);
      edge = y - outer.top - spacing;
    }
    break;
  }
  default: break; // other directions leave the children where they are
  }
}

void Bar::fitBreadthToChildren()
{
  const bool horizontal = isHorizontal();
  int32_t largest = 0;
  for (const Ptr& child : getChildren()) {
    // This uses only the visibility flags rather than takesPart, so explicitly placed and floating
    // children also count toward the breadth.
    if (!child->hasFlags(WidgetFlag::Visible | WidgetFlag::EffectivelyVisible))
      continue;
    const tMargins& outer = child->getOuterMargins();
    largest = std::max(largest, horizontal ? child->getHeight() + outer.top + outer.bottom
                                           : child->getWidth() + outer.left + outer.right);
  }
  const tMargins& margins = getMargins();
  // For example, horizontal children 20 and 30 high with outer margins 2 and 2 give largest = 34,
  // and bar margins 4 and 4 make the height 42.
  if (horizontal)
    setSize(getWidth(), margins.top + margins.bottom + largest);
  else
    setSize(margins.left + margins.right + largest, getHeight());
}

void Bar::setWidth(int32_t width)
{
  // With automatic length on, a horizontal bar ignores width requests. setHeight does the same for
  // a vertical bar.
  if (m_lengthAutomatic && isHorizontal())
    return;
  Widget::setWidth(width);
}

void Bar::setHeight(int32_t height)
{
  if (m_lengthAutomatic && !isHorizontal())
    return;
  Widget::setHeight(height);
}

} // namespace Kelo::Trellis
