#pragma once
// A text wrapped to the widget's width, line under line with the style's line spacing. A text
// with more lines than fit ends with ".." on the last line that fits; with auto-height on, the
// height follows the line count instead.

#include "trellis/widgets/MultilineText.h"

#include <cstdint>

namespace Kelo::Trellis {

class MultilineLabel : public DETAIL::MultilineText {
public:
  MultilineLabel();

  InternedName getClassName() const override;
  void applyStyle() override;
  void wrap() override;
  void paint(const PaintContext& context) override;

  void setAutoHeight(bool on) { m_autoHeight = on; }

private:
  // The distance between line tops in logical pixels at the pane's scale.
  int32_t lineStep() const;

  bool m_autoHeight = false;
  uint32_t m_horizontalAlignment = 0x1000;
  uint32_t m_verticalAlignment = 0x100;
};

} // namespace Kelo::Trellis
