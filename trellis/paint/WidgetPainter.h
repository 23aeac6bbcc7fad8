#pragma once
// Turns a widget's state-resolved paint values into canvas operations: background colour and
// border, background picture (nine-sliced or at natural size) with its frame and displacement,
// dye mask, and text. Every operation stays inside the pieces of the paint context: the dirty
// rectangles met with the widget's visible rectangle and the area being drawn.

#include "facet/geometry/Rect.h"
#include "facet/text/TextShortener.h"
#include "trellis/paint/PaintContext.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Kelo::Facet {
class Font;
}

namespace Kelo::Trellis {

class Widget;

class WidgetPainter {
public:
  // Replaces the default text fitting: the text to draw for a width in device pixels.
  using TextFitter = std::function<void(std::string& result, std::string_view text, Facet::Font& font, int32_t width)>;
  // May change the frame index of a picture before it is drawn.
  using FrameIndexHook = std::function<void(int32_t& frame)>;

  // Fill and border colour, background picture, dye mask.
  void paintBackground(const Widget& widget, const PaintContext& context) const;
  // The text in the rectangle (widget coordinates) with the widget's alignment, colour and font.
  void paintText(const Widget& widget, std::string_view text, const Facet::Rect& rect, bool vertical,
                 const PaintContext& context) const;
  // The same with alignment flags given by the caller.
  void paintTextAligned(const Widget& widget, std::string_view text, const Facet::Rect& rect, uint32_t flags,
                        bool vertical, const PaintContext& context) const;

  // The widget's font at the scale it is painted at: the style's, else the sheet's default; null
  // for "no".
  static std::shared_ptr<Facet::Font> fontOf(const Widget& widget);

  // Kept: the painter's extension points for widget kinds that fit, renumber, shorten or recolour
  // differently; no kind of this program installs one.
  void setTextFitter(TextFitter fitter) { m_textFitter = std::move(fitter); }
  void setFrameIndexHook(FrameIndexHook hook) { m_frameIndexHook = std::move(hook); }
  void setShortener(Facet::TextShortener shortener) { m_shortener = std::move(shortener); }
  void setPaletteColorIndex(int32_t index) { m_paletteColorIndex = index; }

private:
  int32_t frameIndex(int32_t frame) const;

  TextFitter m_textFitter;
  FrameIndexHook m_frameIndexHook;
  Facet::TextShortener m_shortener; // empty: the method "none"
  int32_t m_paletteColorIndex = 0;
};

} // namespace Kelo::Trellis
