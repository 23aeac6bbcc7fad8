/*
 * Paints wrapped text line by line and reads its horizontal and vertical alignment from the style.
 * lineStep gives the line pitch used by both wrap, which sizes the height when auto-height is on,
 * and paint, which places the lines, aligns them vertically and cuts off the text that does not
 * fit.
 */
#include "trellis/widgets/MultilineLabel.h"

#include "facet/text/Font.h"
#include "trellis/Pane.h"
#include "trellis/style/Alignment.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/style/StylePropertyNames.h"

#include <cmath>

namespace Kelo::Trellis {

MultilineLabel::MultilineLabel() = default;

InternedName MultilineLabel::getClassName() const
{
  static const InternedName name("MultilineLabel");
  return name;
}

void MultilineLabel::applyStyle()
{
  const StylePropertyNames& names = stylePropertyNames();
  m_horizontalAlignment = horizontalAlignmentCode(getStyleText(*this, names.horizontalAlignment, "left"));
  m_verticalAlignment = verticalAlignmentCode(getStyleText(*this, names.verticalAlignment, "top"));
  MultilineText::applyStyle();
}

int32_t MultilineLabel::lineStep() const
{
  const std::shared_ptr<Facet::Font> font = WidgetPainter::fontOf(*this);
  if (!font)
    return m_lineSpacing;
  const float scale = getPane() ? getPane()->getPictureScale() : 1.0f;
  font->setScale(scale);
  // The font's line height is in device pixels, so it is scaled back to logical pixels. For
  // example, a line height of 30 at scale 2 with spacing 2 gives 17. Without a font, only the
  // spacing remains.
  return static_cast<int32_t>(std::lround(font->lineHeight() / double{scale})) + m_lineSpacing;
}

void MultilineLabel::wrap()
{
  MultilineText::wrap();
  if (!m_autoHeight || getPane() == nullptr)
    return;
  // The height is lines times step, without margins, capped when a maximum height is set. For
  // example, 3 lines of 17 give 51.
  int32_t height = lineStep() * static_cast<int32_t>(lineCount());
  if (getMaximumSize().height > 0)
    height = std::min(height, getMaximumSize().height);
  setSize(getWidth(), height);
}

void MultilineLabel::paint(const PaintContext& context)
{
  m_painter.paintBackground(*this, context);
  const int32_t step = lineStep();
  const auto count = static_cast<int32_t>(lineCount());
  const tMargins& m = getMargins();
  int32_t firstTop = 0;
  // Vertical alignment applies only without auto-height, since auto-height makes the height fit
  // the lines. For example, available 100, step 17 and 3 lines centre at (100 − 51) / 2 = 24.
  if (!m_autoHeight) {
    const int32_t available = getHeight() - m.top - m.bottom;
    if (m_verticalAlignment == eAlignCenter)
      firstTop = (available - step * count) / 2;
    else if (m_verticalAlignment == eAlignBottom)
      firstTop = available - step * count;
  }
  const Facet::Rect content{m.left, m.top, getWidth() - m.right, getHeight() - m.bottom};
  // The line rectangle is exactly one step tall, so the text is aligned to its top.
  const uint32_t flags = m_horizontalAlignment | eAlignTop;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t top = firstTop + m.top + getChildOffset().y + step * i;
    const Facet::Rect lineRect{content.left, top, content.right, top + step};
    // Lines that lie entirely outside the content rectangle are skipped rather than painted.
    if (lineRect.intersected(content).isEmpty())
      continue;
    const std::string_view text = line(static_cast<size_t>(i));
    // The following line would not end above the bottom edge: this one is the last, cut off.
    if (!m_autoHeight && i + 1 < count && top + 2 * step >= getHeight()) {
      std::string cut(text);
      // A line ends with its line feed when one follows it in the text, so the feed is removed
      // before ".." is added.
      if (const size_t feed = cut.find('\n'); feed != std::string::npos)
        cut.erase(feed, 1);
      cut += "..";
      m_painter.paintTextAligned(*this, cut, lineRect, flags, false, context);
      return;
    }
    m_painter.paintTextAligned(*this, text, lineRect, flags, false, context);
  }
}

} // namespace Kelo::Trellis
