// A widget's style: the default application of the geometry properties.
#include "trellis/LazyPicture.h"
#include "trellis/Widget.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/style/StylePropertyNames.h"
#include "trellis/style/StyleSheet.h"

#include "facet/picture/Picture.h"

#include <fmt/format.h>

namespace Kelo::Trellis {

// Rereads every geometry value from the style on each call. It ends by setting m_layoutPending and
// clearing StyleStale, so updateWidget recomputes the rectangle and does not apply the style again
// until markStyleStale.
void Widget::applyStyle()
{
  const StylePropertyNames& names = stylePropertyNames();
  // The paint table is rebuilt on every application, so getPaintTable always reflects the style
  // last applied.
  m_paintTable.build(*this);

  // Inner and outer margins: each side falls back to the value for all four.
  const tMargins oldMargins = m_margins;
  const tMargins oldOuterMargins = m_outerMargins;
  const int32_t margin = getStyleInt(*this, names.margin, 0);
  m_margins = {getStyleInt(*this, names.marginLeft, margin), getStyleInt(*this, names.marginTop, margin),
               getStyleInt(*this, names.marginRight, margin), getStyleInt(*this, names.marginBottom, margin)};
  const int32_t outer = getStyleInt(*this, names.outerMargin, 0);
  m_outerMargins = {getStyleInt(*this, names.outerMarginLeft, outer), getStyleInt(*this, names.outerMarginTop, outer),
                    getStyleInt(*this, names.outerMarginRight, outer),
                    getStyleInt(*this, names.outerMarginBottom, outer)};
  // Only outer margins concern the parent's layout. Inner margins move the children's content
  // origin, which reaches them through m_layoutPending below: it makes updateWidget mark this
  // rectangle changed.
  if (m_outerMargins != oldOuterMargins)
    requestParentLayout();
  if (m_margins != oldMargins || m_outerMargins != oldOuterMargins)
    requestRepaint();

  // Each limit falls back to its current value, so a property the style lacks keeps an earlier
  // setMinimumSize or setMaximumSize value.
  m_minWidth = getStyleInt(*this, names.minWidth, m_minWidth);
  m_maxWidth = getStyleInt(*this, names.maxWidth, m_maxWidth);
  m_minHeight = getStyleInt(*this, names.minHeight, m_minHeight);
  m_maxHeight = getStyleInt(*this, names.maxHeight, m_maxHeight);
  bool found = false;
  const int32_t width = getStyleInt(*this, names.width, 0, &found);
  // A width pins both limits: width 120 makes min = max = 120, so setSize below clamps any width
  // to 120.
  if (found)
    m_minWidth = m_maxWidth = width;
  const int32_t height = getStyleInt(*this, names.height, 0, &found);
  if (found)
    m_minHeight = m_maxHeight = height;

  const bool foreground = getStyleBool(*this, names.drawForeground, false, &found);
  // Absent keeps the current paint-pass bits; true moves the widget to the foreground pass, false
  // to the background pass.
  if (found) {
    if (foreground)
      m_flags = (m_flags | WidgetFlag::PaintForeground) & ~WidgetFlag::PaintBackground;
    else
      m_flags = (m_flags & ~WidgetFlag::PaintForeground) | WidgetFlag::PaintBackground;
  }

  // A picture that cannot stretch fixes the widget's size along that axis.
  std::shared_ptr<LazyPicture> picture = getStylePicture(*this, names.picture);
  if (!picture)
    picture = getStylePicture(*this, names.dyeMaskPicture);
  // The picture is resolved at scale 1.0 and applied after width and height, so it overrides them.
  // An axis without its fixed flag pins the size to the frame plus the inner margins: frame height
  // 20 with top 4 and bottom 6 gives 30.
  if (const auto pixels = picture ? picture->resolve(1.0f) : nullptr) {
    const bool marginIncluded = getStyleBool(*this, names.pictureIncludesMargin, false);
    if (!(pixels->fixedFlags() & Facet::PictureProperties::eFixedVertical)) {
      int32_t pictureHeight = int32_t(pixels->frameHeight());
      if (!marginIncluded)
        pictureHeight += m_margins.top + m_margins.bottom;
      m_minHeight = m_maxHeight = pictureHeight;
    }
    if (!(pixels->fixedFlags() & Facet::PictureProperties::eFixedHorizontal)) {
      int32_t pictureWidth = int32_t(pixels->frameWidth());
      if (!marginIncluded)
        pictureWidth += m_margins.left + m_margins.right;
      m_minWidth = m_maxWidth = pictureWidth;
    }
  }

  // Passes the current size through setSize so the new limits clamp it.
  setSize(m_size.width, m_size.height);

  bool foundX = false;
  bool foundY = false;
  const int32_t x = getStyleInt(*this, names.x, 0, &foundX);
  const int32_t y = getStyleInt(*this, names.y, 0, &foundY);
  // Finding either coordinate sets both, with a missing one becoming 0. The flag is set on m_flags
  // directly, so no repaint is requested for it.
  if (foundX || foundY) {
    setPosition(x, y);
    m_flags |= WidgetFlag::ExplicitPosition;
  }
  const int32_t z = getStyleInt(*this, names.zIndex, 0, &found);
  if (found)
    setZIndex(z);

  m_layoutPending = true;
  m_flags &= ~WidgetFlag::StyleStale;
}

void Widget::discardStyleCaches()
{
  forgetStyleElement(*this);
}

// Recursive, so every widget of the subtree is forgotten by the style caches.
void Widget::discardSubtreeStyleCaches()
{
  discardStyleCaches();
  for (const Ptr& child : m_children)
    child->discardSubtreeStyleCaches();
}

bool Widget::findStyleRuleSource(std::string_view name, std::string& source) const
{
  StyleSheet* sheet = styleSheetOf(*this);
  if (!sheet)
    return false;
  const StyleSheet::tRules rules = sheet->matchingRules(*this, InternedName(name));
  if (rules.empty())
    return false;
  source = fmt::format("{0}:{1}", rules.front()->selector->sourceName, rules.front()->selector->line);
  return true;
}

} // namespace Kelo::Trellis
