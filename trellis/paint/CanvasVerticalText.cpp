// Text that runs from bottom to top: the area is turned a quarter into a scratch picture, the text
// is drawn there horizontally and the area is turned back.
#include "facet/text/Font.h"
#include "trellis/paint/BackgroundDrawingCanvas.h"

namespace Kelo::Trellis {

namespace {

using Facet::Font;

// Along the text, the picture's bottom is the scratch's left; across it, the picture's left is the
// scratch's top.
uint32_t turnedFlags(uint32_t flags)
{
  uint32_t turned = 0;
  if ((flags & Font::eAlignBottom) != 0)
    turned |= Font::eAlignLeft;
  else if ((flags & Font::eAlignTop) != 0)
    turned |= Font::eAlignRight;
  if ((flags & Font::eAlignLeft) != 0)
    turned |= Font::eAlignTop;
  else if ((flags & Font::eAlignRight) != 0)
    turned |= Font::eAlignBottom;
  return turned;
}

} // namespace

void BackgroundDrawingCanvas::drawVerticalText(std::string_view text, const Facet::Rect& rect, Facet::Font& font,
                                               uint32_t colour, uint32_t flags)
{
  const Facet::Rect area = rect.intersected(m_target->bounds());
  if (area.isEmpty() || text.empty() || !m_target->hasPixels())
    return;
  if (!m_scratch)
    m_scratch = std::make_unique<Facet::Picture>();
  const auto along = static_cast<uint32_t>(area.height());
  const auto across = static_cast<uint32_t>(area.width());
  if (!m_scratch->allocate(along, across))
    return;

  // Scratch pixel (t, i) is picture pixel (left + i, bottom − 1 − t).
  const int32_t left = area.left + m_target->originX();
  const int32_t bottom = area.bottom + m_target->originY();
  for (uint32_t i = 0; i < across; ++i) {
    uint32_t* scratchRow = m_scratch->row(i);
    const int32_t x = left + static_cast<int32_t>(i);
    for (uint32_t t = 0; t < along; ++t)
      scratchRow[t] = m_target->row(static_cast<uint32_t>(bottom - 1 - static_cast<int32_t>(t)))[x];
  }

  font.drawText(*m_scratch, Facet::Rect{0, 0, static_cast<int32_t>(along), static_cast<int32_t>(across)}, text, colour,
                turnedFlags(flags), 0);

  // Only pixels inside the clip go back, so the text never reaches beyond it.
  const Facet::Rect back = area.intersected(m_target->effectiveClip());
  for (int32_t y = back.top; y < back.bottom; ++y) {
    const auto t = static_cast<uint32_t>(area.bottom - 1 - y);
    uint32_t* targetRow = m_target->row(static_cast<uint32_t>(y + m_target->originY()));
    for (int32_t x = back.left; x < back.right; ++x)
      targetRow[x + m_target->originX()] = m_scratch->row(static_cast<uint32_t>(x - area.left))[t];
  }
}

} // namespace Kelo::Trellis
