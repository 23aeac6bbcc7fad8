#pragma once
// The container with automatic layout: visible children one after the other along a direction,
// each stretched across the bar, with a fixed spacing, optionally one flexible child taking the
// remaining length, and optionally the bar's breadth taken from its children.

#include "trellis/WidgetTemplate.h"
#include "trellis/paint/WidgetPainter.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace Kelo::Trellis {

class Bar : public WidgetTemplate<Bar> {
public:
  // Directions (alignment codes): where the children start and which way they flow.
  static constexpr int32_t kLeftToRight = 0x1;
  static constexpr int32_t kRightToLeft = 0x1000;
  static constexpr int32_t kTopToBottom = 0x10;
  static constexpr int32_t kBottomToTop = 0x100;

  Bar() = default;

  // Takes the direction and the style class and paints the background.
  void init(int32_t direction, std::string_view styleClass);
  InternedName getClassName() const override;
  std::optional<bool> styleIsHorizontal() const override { return isHorizontal(); }

  void setDirection(int32_t direction);
  bool isHorizontal() const { return m_direction == kLeftToRight || m_direction == kRightToLeft; }
  void setSpacing(int32_t spacing);
  // The child (index into the children) that takes the length left over; −1 for none.
  void setFlexibleChild(int32_t index);
  void setLengthAutomatic(bool on) { m_lengthAutomatic = on; }
  // From now on the bar's breadth follows its widest (or tallest) child.
  void setBreadthFromChildren();

  // Places the taking-part children along `direction` with `spacing`; any widget can be arranged.
  static void arrangeChildren(Widget& widget, int32_t direction, int32_t spacing);
  void arrangeChildren(int32_t direction, int32_t spacing) { arrangeChildren(*this, direction, spacing); }
  // Whether a child takes part in automatic layout.
  static bool takesPart(const Widget& child);

  void applyStyle() override;
  void onGeometryChanged() override;
  // A bar whose length is automatic ignores requests to set its length.
  void setWidth(int32_t width) override;
  void setHeight(int32_t height) override;

private:
  void fitBreadthToChildren();
  void sizeFlexibleChild();
  void reportContradictions();

  int32_t m_direction = kTopToBottom;
  int32_t m_spacing = 0;
  int32_t m_flexibleChild = -1;
  std::function<void()> m_breadthFunction;
  bool m_lengthAutomatic = false;
  WidgetPainter m_painter;
};

} // namespace Kelo::Trellis
