#pragma once
// A widget kind that shows one text (Label, Button): it keeps the text, paints its background and
// then the text in the content rectangle, and can fit its size to the text.

#include "facet/text/Font.h"
#include "trellis/Pane.h"
#include "trellis/WidgetTemplate.h"
#include "trellis/paint/WidgetPainter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace Kelo::Trellis {

template <typename Kind> class TextPanel : public WidgetTemplate<Kind> {
public:
  // Replaces the text (and asks for a repaint) when it differs; fits the size to it either way.
  void setText(std::string_view text)
  {
    if (text != m_text) {
      m_text = std::string(text);
      this->requestRepaint();
    }
    fitToText();
  }
  const std::string& getText() const { return m_text; }

  // With the auto-size switch on and in a pane: width and height follow the text's extent at the
  // pane's scale, plus the inner margins, within the maximum size.
  void fitToText()
  {
    if (!m_autoSize || this->getPane() == nullptr)
      return;
    const std::shared_ptr<Facet::Font> font = WidgetPainter::fontOf(*this);
    if (!font)
      return;
    const float scale = this->getPane()->getPictureScale();
    font->setScale(scale);
    const auto lines = static_cast<int32_t>(std::count(m_text.begin(), m_text.end(), '\n')) + 1;
    const auto logical = [scale](double devicePixels) {
      return static_cast<int32_t>(std::lround(devicePixels / scale));
    };
    const int32_t along = logical(font->measureText(m_text));
    const int32_t across = logical(static_cast<double>(lines) * font->lineHeight());
    const tMargins& m = this->getMargins();
    const auto capped = [](int32_t value, int32_t maximum) { return maximum > 0 ? std::min(value, maximum) : value; };
    const bool vertical = m_verticalText != 0;
    this->setSize(capped(m.left + m.right + (vertical ? across : along), this->getMaximumSize().width),
                  this->getHeight());
    this->setSize(this->getWidth(),
                  capped(m.top + m.bottom + (vertical ? along : across), this->getMaximumSize().height));
  }

  void applyStyle() override
  {
    Widget::applyStyle();
    fitToText();
  }

  // Kept: the library's switches for text that sizes its panel or runs top to bottom; no panel of
  // this program turns either on.
  void setAutoSize(bool on) { m_autoSize = on; }
  void setVerticalText(int32_t vertical) { m_verticalText = vertical; }

protected:
  // The paint hook of Label and Button.
  void paintBackgroundAndText(const PaintContext& context)
  {
    m_painter.paintBackground(*this, context);
    const tMargins& m = this->getMargins();
    const Facet::Rect content{m.left, m.top, this->getWidth() - m.right, this->getHeight() - m.bottom};
    m_painter.paintText(*this, m_text, content, m_verticalText != 0, context);
  }
  void installTextPaintHook()
  {
    this->setPaintHook([](Kind& widget, const PaintContext& context) { widget.paintBackgroundAndText(context); });
  }

private:
  std::string m_text;
  bool m_autoSize = false;
  WidgetPainter m_painter;
  int32_t m_verticalText = 0;
};

} // namespace Kelo::Trellis
