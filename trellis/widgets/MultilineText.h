#pragma once
// The base of widgets that wrap a text to their content width: it keeps the text (without
// control characters other than line feeds) and the start of every line. Lines break after a
// line feed, after the last blank, tab, "-", "/" or "\" that fits, or, in a word longer than the
// width, before the first character that does not fit.

#include "trellis/WidgetTemplate.h"
#include "trellis/paint/WidgetPainter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Trellis::DETAIL {

class MultilineText : public WidgetTemplate<MultilineText> {
public:
  // Thrown by wrap for text that is not valid UTF-8.
  static constexpr const char* kInvalidUtf8Message =
      "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character";

  // Stores the text without the bytes below 32 other than the line feed, then wraps. Invalid
  // UTF-8 throws std::runtime_error with kInvalidUtf8Message.
  virtual void setText(std::string_view text);
  // Breaks the text into lines for the content width (only in a pane) and asks for a repaint.
  virtual void wrap();

  void onGeometryChanged() override;
  void applyStyle() override;

  const std::string& getText() const { return m_text; }
  // The line starts followed by the end of the text.
  const std::vector<size_t>& getLineStarts() const { return m_lineStarts; }
  size_t lineCount() const { return m_lineStarts.empty() ? 0 : m_lineStarts.size() - 1; }
  std::string_view line(size_t index) const;

protected:
  int32_t contentWidth() const;
  // Reads "line-spacing" (0 when absent).
  void readLineSpacing();

  WidgetPainter m_painter;
  int32_t m_lineSpacing = 0;
  std::string m_text;
  std::vector<size_t> m_lineStarts;
  int32_t m_wrapWidth = 0;
};

} // namespace Kelo::Trellis::DETAIL
