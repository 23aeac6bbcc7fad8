/*
 * Paints a widget's background and text from its StylePaintTable, using the states the widget
 * reports at paint time. Each drawing step loops over PaintContext::pieces for the area it covers,
 * sets the canvas clip to that piece, draws the whole shape and clears the clip again, so only
 * dirty visible pixels change. The optional hooks (text fitter, frame hook, shortener, palette
 * index) adjust fitting, frame numbers and palette colours.
 */
#include "trellis/paint/WidgetPainter.h"

#include "facet/picture/Picture.h"
#include "facet/text/Font.h"
#include "trellis/LazyPicture.h"
#include "trellis/Widget.h"
#include "trellis/style/Alignment.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/style/StyleSheet.h"

#include <cmath>

namespace Kelo::Trellis {

namespace {

Facet::Rect localRect(const Widget& widget)
{
  return {0, 0, widget.getWidth(), widget.getHeight()};
}

// The area a background picture or dye mask covers: the whole widget or its content, moved by
// the picture displacement.
Facet::Rect pictureTarget(const Widget& widget, const StylePaintTable& table, const IStyleElement::tStates& states)
{
  Facet::Rect target = localRect(widget);
  if (!table.pictureIncludesMargin(states)) {
    const tMargins& m = widget.getMargins();
    // Without margins included, the target is the content box: the margins are cut off each side
    // of the widget.
    target = {m.left, m.top, widget.getWidth() - m.right, widget.getHeight() - m.bottom};
  }
  const tPoint displacement = table.pictureDisplacement(states);
  return target.translated(displacement.x, displacement.y);
}

} // namespace

int32_t WidgetPainter::frameIndex(int32_t frame) const
{
  // The hook receives the frame by reference and may change it before it is returned.
  if (m_frameIndexHook)
    m_frameIndexHook(frame);
  return frame;
}

void WidgetPainter::paintBackground(const Widget& widget, const PaintContext& context) const
{
  const StylePaintTable& table = widget.getPaintTable();
  const IStyleElement::tStates states = widget.styleStates();
  Canvas& canvas = context.canvas;
  const Facet::Rect whole = localRect(widget);

  const uint32_t fill = table.color(eBackgroundColorRole, widget, m_paletteColorIndex);
  const uint32_t border = table.color(eBackgroundBorderColorRole, widget, m_paletteColorIndex);
  // A colour of exactly 0 skips the piece loop; below, each colour is drawn only when its alpha
  // byte is non-zero.
  if (fill != 0 || border != 0) {
    for (const Facet::Rect& piece : context.pieces(whole)) {
      if ((fill >> 24) != 0)
        canvas.fillRect(piece, fill);
      // The border outlines the whole widget; each piece shows its part of it.
      if ((border >> 24) != 0) {
        canvas.setClip(piece);
        canvas.frameRect(whole, border);
        canvas.clearClip();
      }
    }
  }

  if (const std::shared_ptr<LazyPicture> picture = table.picture(states)) {
    // The background picture is resolved at the canvas scale, while the dye mask below is resolved
    // at the context's picture scale.
    if (const LazyPicture::PicturePtr resolved = picture->resolve(canvas.getScale())) {
      const Facet::Rect target = pictureTarget(widget, table, states);
      // Negative frame indices, including any produced by the hook, are clamped to frame 0.
      const auto frame = static_cast<uint32_t>(std::max(0, frameIndex(table.animationIndex(states))));
      for (const Facet::Rect& piece : context.pieces(target)) {
        canvas.setClip(piece);
        // A picture with fixed borders is stretched into the target as nine slices; any other is
        // drawn at natural size from the target's top-left corner.
        if (resolved->fixedFlags() != 0)
          canvas.drawPicture(target, resolved, frame, nullptr, false);
        else
          canvas.drawPicture(CanvasPoint{target.left, target.top}, *picture, frame, nullptr, false);
        canvas.clearClip();
      }
    }
  }

  const std::shared_ptr<LazyPicture> mask = table.dyeMaskPicture(states);
  // Without a usable mask nothing follows, so the early return ends the background pass.
  if (!mask || mask->empty())
    return;
  const LazyPicture::PicturePtr resolvedMask = mask->resolve(context.pictureScale);
  if (!resolvedMask)
    return;
  const Facet::Rect target = pictureTarget(widget, table, states);
  const auto frame = static_cast<uint32_t>(std::max(0, frameIndex(table.dyeMaskAnimationIndex(states))));
  const uint32_t dye = table.color(eDyeColorRole, widget, m_paletteColorIndex);
  for (const Facet::Rect& piece : context.pieces(target)) {
    canvas.setClip(piece);
    canvas.drawDyedPicture(target, dye, resolvedMask, frame, nullptr);
    canvas.clearClip();
  }
}

std::shared_ptr<Facet::Font> WidgetPainter::fontOf(const Widget& widget)
{
  std::shared_ptr<Facet::Font> fallback;
  if (StyleSheet* sheet = styleSheetOf(widget))
    fallback = sheet->defaultFont();
  return widget.getPaintTable().font(widget.styleStates(), fallback);
}

void WidgetPainter::paintText(const Widget& widget, std::string_view text, const Facet::Rect& rect, bool vertical,
                              const PaintContext& context) const
{
  const StylePaintTable& table = widget.getPaintTable();
  const IStyleElement::tStates states = widget.styleStates();
  // Left-aligned and vertically centred unless the style says otherwise.
  const uint32_t flags =
      table.horizontalAlignment(states).value_or(eAlignLeft) | table.verticalAlignment(states).value_or(eAlignCenter);
  paintTextAligned(widget, text, rect, flags, vertical, context);
}

void WidgetPainter::paintTextAligned(const Widget& widget, std::string_view text, const Facet::Rect& rect,
                                     uint32_t flags, bool vertical, const PaintContext& context) const
{
  const StylePaintTable& table = widget.getPaintTable();
  const IStyleElement::tStates states = widget.styleStates();
  const uint32_t colour = table.color(eForegroundColorRole, widget, m_paletteColorIndex);
  // Only an exact colour of 0 skips drawing; a non-zero colour with zero alpha still draws.
  if (colour == 0)
    return;
  const std::shared_ptr<Facet::Font> font = fontOf(widget);
  if (!font)
    return;
  // The shared font's scale is set in place, so it stays at this value after the call.
  font->setScale(context.pictureScale);

  const tPoint displacement = table.textDisplacement(states);
  // Only the displacement along the text direction reduces the space. Example: width 100,
  // displacement.x 4 and scale 1.5 give 96 logical, 144 device pixels.
  const int32_t available = vertical ? rect.height() - displacement.y : rect.width() - displacement.x;
  // The font measures in device pixels.
  const auto devicePixels = static_cast<int32_t>(std::lround(available * double{context.pictureScale}));
  std::string shown;
  if (m_textFitter)
    m_textFitter(shown, text, *font, devicePixels);
  else
    shown = font->shorten(text, devicePixels, m_shortener);

  // The whole displaced rectangle is passed to drawText for each piece so alignment stays the
  // same; the clip limits what each pass changes.
  const Facet::Rect target = rect.translated(displacement.x, displacement.y);
  for (const Facet::Rect& piece : context.pieces(target)) {
    context.canvas.setClip(piece);
    context.canvas.drawText(shown, target, *font, colour, flags, vertical);
    context.canvas.clearClip();
  }
}

} // namespace Kelo::Trellis
