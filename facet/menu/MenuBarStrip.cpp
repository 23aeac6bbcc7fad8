/*
 * Lays a menu bar's items out as a row of title rectangles at the window's scale and paints them
 * into a cached picture. layout() must run before draw() and titleAt(), since it loads the font,
 * sets the height and builds the rectangles both read. Without it the height stays 0 and draw()
 * paints nothing. draw() keeps reusing the picture until the width or the height changes.
 */
#include "facet/menu/MenuBarStrip.h"

#include "facet/menu/HMenu.h"
#include "facet/menu/MenuText.h"
#include "facet/text/Font.h"
#include "facet/window/MessageBoxDialog.h"
#include "orbis/Utf.h"

#include <cmath>

namespace Kelo::Facet::DETAIL {

namespace {
// The colours of the opened menus, so that bar and menu read as one.
constexpr uint32_t kBackground = 0xFFF2F2F2;
constexpr uint32_t kBottomLine = 0xFFD4D4D4;
constexpr uint32_t kTextColour = 0xFF000000;
constexpr uint32_t kGreyText = 0xFF9A9A9A;
constexpr uint32_t kHotBackground = 0xFFE0E0E0;
constexpr uint32_t kHighlight = 0xFF0078D7;
constexpr uint32_t kHighlightText = 0xFFFFFFFF;
} // namespace

int32_t MenuBarStrip::scaled(int32_t logical) const
{
  // Rounds to the nearest pixel: at scale 1.5, kHeight 24 gives 36 and kTitlePadding 8 gives 12.
  return int32_t(std::lround(double(logical) * m_scale));
}

void MenuBarStrip::layout(const HMenu* bar, float scale)
{
  m_titles.clear();
  // A zero or negative scale falls back to 1 so that every size stays positive.
  m_scale = scale > 0 ? scale : 1.0f;
  if (!bar) {
    m_height = 0;
    return;
  }
  // The font is fetched once and only rescaled by later layouts.
  if (!m_font)
    m_font = dialogFont();
  m_font->setScale(m_scale);
  m_height = scaled(kHeight);
  int32_t left = scaled(kLeftMargin);
  for (int i = 0; i < bar->itemCount(); ++i) {
    const HMenu::tItem* item = bar->item(i);
    tTitle title;
    if (item->separator) {
      // Kept as an empty, greyed title so that title numbers stay the bar's item positions.
      title.enabled = false;
      // Titles stop one row short of the strip's height so the bottom line is never covered. At
      // scale 1 the titles cover rows 0 to 22 and the line sits on row 23.
      title.rect = Rect::fromSize(left, 0, 0, m_height - 1);
      m_titles.push_back(std::move(title));
      continue;
    }
    title.shown = shownMenuText(item->text);
    const tMenuMnemonic mnemonic = menuMnemonic(item->text);
    title.mnemonic = mnemonic.character;
    title.mnemonicOffset = mnemonic.shownOffset;
    title.enabled = item->enabled;
    // At scale 1, a 40-pixel text gives a 56-pixel title, and the next title starts 56 pixels
    // further right.
    const int32_t width = m_font->measureLine(title.shown) + 2 * scaled(kTitlePadding);
    title.rect = Rect::fromSize(left, 0, width, m_height - 1);
    left += width;
    m_titles.push_back(std::move(title));
  }
}

Rect MenuBarStrip::titleRect(int title) const
{
  // An out-of-range title yields an empty Rect rather than failing.
  return title >= 0 && title < titleCount() ? m_titles[size_t(title)].rect : Rect{};
}

int MenuBarStrip::titleAt(int32_t x, int32_t y) const
{
  for (int i = 0; i < titleCount(); ++i) {
    const Rect& r = m_titles[size_t(i)].rect;
    // Right and bottom edges are excluded, so at the seam between two adjacent titles only the
    // right-hand one matches.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
      return i;
  }
  return -1;
}

const Picture& MenuBarStrip::draw(int32_t width, const tLook& look)
{
  if (width <= 0 || m_height <= 0)
    return m_picture;
  // The picture is reallocated only when the strip's size changes.
  if (m_picture.width() != uint32_t(width) || m_picture.height() != uint32_t(m_height))
    m_picture.allocate(uint32_t(width), uint32_t(m_height), true);
  // If allocation failed, the pixel-less picture is returned without drawing.
  if (!m_picture.hasPixels())
    return m_picture;
  m_picture.fill(kBackground);
  m_picture.fillRect(0, m_height - 1, width, 1, kBottomLine);
  for (int i = 0; i < titleCount(); ++i) {
    const tTitle& title = m_titles[size_t(i)];
    const Rect& r = title.rect;
    uint32_t colour = title.enabled ? kTextColour : kGreyText;
    // The selected title wins over the hot one, and is highlighted even when greyed; the hot tint
    // applies only to enabled titles.
    if (i == look.selected) {
      m_picture.fillRect(r.left, r.top, r.width(), r.height(), kHighlight);
      colour = kHighlightText;
    } else if (i == look.hot && title.enabled) {
      m_picture.fillRect(r.left, r.top, r.width(), r.height(), kHotBackground);
    }
    const Rect text{r.left + scaled(kTitlePadding), r.top, r.right - scaled(kTitlePadding), r.bottom};
    m_font->drawText(m_picture, text, title.shown, colour, Font::eAlignLeft, 0);
    if (look.underline && title.mnemonic != 0) {
      // One pixel under the baseline of the vertically centred line, as wide as the letter.
      const int32_t baseline = text.top + m_font->ascent() + (text.height() - m_font->lineHeight()) / 2;
      // mnemonicOffset is a byte offset into the shown text; measuring the text up to it gives the
      // letter's left edge.
      const int32_t x = text.left + m_font->measureLine(title.shown, int64_t(title.mnemonicOffset));
      size_t position = title.mnemonicOffset;
      // Measures just the one character at the offset, so the underline is as wide as that letter.
      const int32_t letterWidth = m_font->advanceOf(Orbis::decodeUtf8(title.shown, position));
      // Thickness and gap are at least one pixel and grow with the scale, for example two pixels
      // at scale 2.
      m_picture.fillRect(x, baseline + std::max(1, scaled(1)), letterWidth, std::max(1, scaled(1)), colour);
    }
  }
  return m_picture;
}

} // namespace Kelo::Facet::DETAIL
