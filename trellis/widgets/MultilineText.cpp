/*
 * Keeps a filtered text and splits it into lines for the content width, with m_lineStarts holding
 * each line's start plus the text's end. wrap walks the text one code point at a time and measures
 * the current line at the pane's scale. It rewraps on style changes, on new text and on changes of
 * the content width.
 */
#include "trellis/widgets/MultilineText.h"

#include "facet/text/Font.h"
#include "orbis/Utf.h"
#include "trellis/Pane.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/style/StylePropertyNames.h"

#include <cmath>
#include <stdexcept>

namespace Kelo::Trellis::DETAIL {

namespace {

// Strict UTF-8: what the shared decoder reads as U+FFFD without the text spelling U+FFFD
// (malformed sequences, overlong forms, surrogates, values above U+10FFFF) throws.
uint32_t decodeStrict(std::string_view text, size_t& position)
{
  const size_t start = position;
  const uint32_t value = Orbis::decodeUtf8(text, position);
  if (value == Orbis::kReplacementCharacter && text.substr(start, 3) != "\xEF\xBF\xBD")
    throw std::runtime_error(MultilineText::kInvalidUtf8Message);
  return value;
}

bool breaksAfter(char c)
{
  return c == '\t' || c == ' ' || c == '-' || c == '/' || c == '\\';
}

// A break opportunity: a breaking character not followed by another one.
bool isBreakOpportunity(std::string_view text, size_t position)
{
  return breaksAfter(text[position]) && (position + 1 >= text.size() || !breaksAfter(text[position + 1]));
}

} // namespace

void MultilineText::setText(std::string_view text)
{
  if (text == m_text)
    return;
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 32 || c == '\n')
      kept += c;
  m_text = std::move(kept);
  wrap();
}

std::string_view MultilineText::line(size_t index) const
{
  // An index past the last line yields an empty view.
  if (index + 1 >= m_lineStarts.size())
    return {};
  return std::string_view(m_text).substr(m_lineStarts[index], m_lineStarts[index + 1] - m_lineStarts[index]);
}

int32_t MultilineText::contentWidth() const
{
  return getWidth() - getMargins().left - getMargins().right;
}

void MultilineText::wrap()
{
  if (getPane() == nullptr)
    return;
  m_lineStarts.clear();
  m_lineStarts.push_back(0);
  const std::shared_ptr<Facet::Font> font = WidgetPainter::fontOf(*this);
  const float scale = getPane()->getPictureScale();
  if (font)
    font->setScale(scale);
  const int32_t width = contentWidth();
  const std::string_view text = m_text;

  size_t lineStart = 0;
  size_t lastBreak = 0;
  size_t position = 0;
  while (position < text.size()) {
    const size_t at = position;
    const uint32_t codePoint = decodeStrict(text, position);
    if (codePoint == '\n') {
      // The next line starts after the feed, so the feed stays as the last character of the line
      // before it.
      lineStart = lastBreak = position;
      m_lineStarts.push_back(position);
      continue;
    }
    // The measure covers the line up to and including the current code point, converted back to
    // logical pixels. Without a font, only line feeds break lines.
    const int32_t measured =
        font
            ? static_cast<int32_t>(std::lround(font->measureLine(text.substr(lineStart, position - lineStart)) / scale))
            : 0;
    if (width < measured) {
      // Within a word, break before the character that does not fit; otherwise after the break
      // character, which stays at the end of the previous line.
      const size_t next = lastBreak == lineStart ? at : lastBreak + 1;
      // When the first character of a line does not fit on its own, next equals lineStart, and no
      // empty line is added.
      if (next > lineStart) {
        lineStart = lastBreak = next;
        m_lineStarts.push_back(next);
      }
    }
    // A break at this character is recorded after the fit test, so it takes effect only for the
    // characters that follow.
    if (isBreakOpportunity(text, at))
      lastBreak = at;
  }
  m_lineStarts.push_back(text.size());
  requestRepaint();
}

void MultilineText::onGeometryChanged()
{
  const int32_t width = contentWidth();
  // m_wrapWidth starts at 0, so the first nonzero content width always wraps.
  if (width != m_wrapWidth) {
    m_wrapWidth = width;
    wrap();
  }
}

void MultilineText::readLineSpacing()
{
  m_lineSpacing = getStyleInt(*this, stylePropertyNames().lineSpacing, 0);
}

void MultilineText::applyStyle()
{
  // The line spacing is read before the style is applied and the text is rewrapped afterwards,
  // since the style may change the font.
  readLineSpacing();
  Widget::applyStyle();
  wrap();
  requestRepaint();
}

} // namespace Kelo::Trellis::DETAIL
