// Text layout and glyph drawing.
#include "facet/picture/Picture.h"
#include "facet/picture/PixelRoutines.h"
#include "facet/text/Font.h"
#include "orbis/Utf.h"

#include <algorithm>

namespace Kelo::Facet {

void Font::drawText(Picture& picture, const Rect& rect, std::string_view text, uint32_t colour, uint32_t flags,
                    int32_t extraSpacing) const
{
  auto* cache = current();
  // A font without a face, an empty text or an empty rectangle draws nothing.
  if (cache == nullptr || text.empty() || rect.isEmpty())
    return;
  Picture::ClipScope scope(picture, &rect);

  // The line count is feeds + 1, and the extra spacing falls only between lines. Three lines of
  // height 16 with spacing 2 give 48 + 4 = 52.
  const auto feeds = static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
  const int32_t lineHeight = cache->lineHeight();
  const int32_t totalHeight = (feeds + 1) * lineHeight + feeds * extraSpacing;
  int32_t baseline;
  // Bottom wins over top. With neither flag, the block is centred, and the offset turns negative
  // when the text is taller than the rectangle.
  if ((flags & eAlignBottom) != 0) {
    baseline = cache->ascent() + rect.bottom - totalHeight;
  } else {
    baseline = cache->ascent() + rect.top;
    if ((flags & eAlignTop) == 0)
      baseline += (rect.height() - totalHeight) / 2;
  }

  std::string_view rest = text;
  // Lines whose baseline is below the rectangle are not visited.
  while (baseline <= rect.bottom) {
    const size_t feed = rest.find('\n');
    const std::string_view line = rest.substr(0, feed);
    // Lines wholly above the rectangle are skipped but still move the baseline down.
    if (baseline + lineHeight >= rect.top) {
      int32_t pen = rect.left + horizontalOffset(line, flags, rect.width());
      size_t position = 0;
      // The rest of a line is dropped once the pen passes the right edge.
      while (position < line.size() && pen < rect.right) {
        const tGlyph* entry = cache->glyph(Orbis::decodeUtf8(line, position));
        // A code point without even a "?" glyph draws nothing and does not move the pen.
        // decodeUtf8 has already advanced position, so the loop still progresses.
        if (entry == nullptr)
          continue;
        drawGlyph(picture, *entry, pen, baseline, colour);
        pen += entry->advancePixels();
      }
    }
    if (feed == std::string_view::npos)
      break;
    rest.remove_prefix(feed + 1);
    baseline += lineHeight + extraSpacing;
  }
}

void Font::drawGlyph(Picture& picture, const tGlyph& glyph, int32_t x, int32_t y, uint32_t colour) const
{
  auto* cache = current();
  // The underline spans the glyph's advance and is filled before the alpha test below.
  if (m_underline)
    picture.fillRect(x, y - cache->underlinePosition(), glyph.advancePixels(), cache->underlineThickness(), colour);
  const uint32_t ka = colour >> 24;
  // A colour whose top byte (alpha) is 0, or a picture without pixels, gets no coverage blended.
  if (ka == 0 || !picture.hasPixels())
    return;
  // Only the part of the bitmap inside the clip is walked.
  const Rect placed = Rect::fromSize(x + glyph.left, y - glyph.top, static_cast<int32_t>(glyph.width),
                                     static_cast<int32_t>(glyph.rows));
  const Rect visible = placed.intersected(picture.effectiveClip());
  if (visible.isEmpty())
    return;
  // The destination row and column are shifted by the picture origin. The bitmap start skips the
  // rows and columns clipped off the top and left, using pitch as the row stride.
  DETAIL::blendCoverage(
      picture.row(static_cast<uint32_t>(visible.top + picture.originY())) + visible.left + picture.originX(),
      picture.width(),
      glyph.bitmap.data() + size_t(visible.top - placed.top) * glyph.pitch + size_t(visible.left - placed.left),
      glyph.pitch, static_cast<size_t>(visible.width()), static_cast<size_t>(visible.height()), colour);
}

} // namespace Kelo::Facet
