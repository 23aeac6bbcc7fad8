// A widget's style: the typed getters over its sheet and the default application of the
// geometry properties.
#include "trellis/LazyPicture.h"
#include "trellis/Widget.h"

#include "facet/Picture.h"

namespace Kelo::Trellis {

namespace {
// The text "no" as a value: it turns numbers and colours into 0 and texts into "".
bool isNo(const tPropertyValue& value)
{
  const auto* text = std::get_if<std::string>(&value.value);
  return value.unit == Property::eText && text && *text == "no";
}

void setFound(bool* found, bool value)
{
  if (found)
    *found = value;
}
} // namespace

int32_t Widget::getStyleInteger(std::string_view name, int32_t defaultValue, bool* found) const
{
  const tPropertyValue* value = lookupStyleValue(name);
  setFound(found, false);
  if (!value)
    return defaultValue;
  if (isNo(*value)) {
    setFound(found, true);
    return 0;
  }
  if (const auto* number = std::get_if<int32_t>(&value->value)) {
    setFound(found, true);
    return *number;
  }
  return defaultValue;
}

uint32_t Widget::getStyleColour(std::string_view name, uint32_t defaultValue, bool* found) const
{
  const tPropertyValue* value = lookupStyleValue(name);
  setFound(found, false);
  if (!value)
    return defaultValue;
  if (isNo(*value)) {
    setFound(found, true);
    return 0;
  }
  if (const auto* colour = std::get_if<uint32_t>(&value->value)) {
    setFound(found, true);
    return *colour;
  }
  return defaultValue;
}

std::string Widget::getStyleText(std::string_view name, const std::string& defaultValue, bool* found) const
{
  const tPropertyValue* value = lookupStyleValue(name);
  setFound(found, false);
  if (!value)
    return defaultValue;
  if (isNo(*value)) {
    setFound(found, true);
    return {};
  }
  if (const auto* text = std::get_if<std::string>(&value->value)) {
    setFound(found, true);
    return *text;
  }
  return defaultValue;
}

bool Widget::getStyleBool(std::string_view name, bool defaultValue, bool* found) const
{
  const tPropertyValue* value = lookupStyleValue(name);
  setFound(found, false);
  if (!value)
    return defaultValue;
  if (isNo(*value)) {
    setFound(found, true);
    return false;
  }
  if (const auto* flag = std::get_if<bool>(&value->value)) {
    setFound(found, true);
    return *flag;
  }
  return defaultValue;
}

std::shared_ptr<LazyPicture> Widget::getStylePicture(std::string_view name) const
{
  const tPropertyValue* value = lookupStyleValue(name);
  if (!value)
    return nullptr;
  if (const auto* picture = std::get_if<std::shared_ptr<LazyPicture>>(&value->value))
    return *picture;
  return nullptr;
}

void Widget::applyStyle()
{
  // Inner and outer margins: each side falls back to the value for all four.
  const tMargins oldMargins = m_margins;
  const tMargins oldOuterMargins = m_outerMargins;
  const int32_t margin = getStyleInteger("margin", 0);
  m_margins = {getStyleInteger("margin-left", margin), getStyleInteger("margin-top", margin),
               getStyleInteger("margin-right", margin), getStyleInteger("margin-bottom", margin)};
  const int32_t outer = getStyleInteger("outer-margin", 0);
  m_outerMargins = {getStyleInteger("outer-margin-left", outer), getStyleInteger("outer-margin-top", outer),
                    getStyleInteger("outer-margin-right", outer), getStyleInteger("outer-margin-bottom", outer)};
  if (m_outerMargins != oldOuterMargins)
    requestParentLayout();
  if (m_margins != oldMargins || m_outerMargins != oldOuterMargins)
    requestRepaint();

  m_minWidth = getStyleInteger("min-width", m_minWidth);
  m_maxWidth = getStyleInteger("max-width", m_maxWidth);
  m_minHeight = getStyleInteger("min-height", m_minHeight);
  m_maxHeight = getStyleInteger("max-height", m_maxHeight);
  bool found = false;
  const int32_t width = getStyleInteger("width", 0, &found);
  if (found)
    m_minWidth = m_maxWidth = width;
  const int32_t height = getStyleInteger("height", 0, &found);
  if (found)
    m_minHeight = m_maxHeight = height;

  const bool foreground = getStyleBool("draw_foreground", false, &found);
  if (found) {
    if (foreground)
      m_flags = (m_flags | WidgetFlag::PaintForeground) & ~WidgetFlag::PaintBackground;
    else
      m_flags = (m_flags & ~WidgetFlag::PaintForeground) | WidgetFlag::PaintBackground;
  }

  // A picture that cannot stretch fixes the widget's size along that axis.
  std::shared_ptr<LazyPicture> picture = getStylePicture("picture");
  if (!picture)
    picture = getStylePicture("dye-mask-picture");
  if (const auto pixels = picture ? picture->resolve(1.0f) : nullptr) {
    const bool marginIncluded = getStyleBool("picture-includes-margin", false);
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

  setSize(m_size.width, m_size.height);

  bool foundX = false;
  bool foundY = false;
  const int32_t x = getStyleInteger("x", 0, &foundX);
  const int32_t y = getStyleInteger("y", 0, &foundY);
  if (foundX || foundY) {
    setPosition(x, y);
    m_flags |= WidgetFlag::ExplicitPosition;
  }
  const int32_t z = getStyleInteger("z-index", 0, &found);
  if (found)
    setZIndex(z);

  m_layoutPending = true;
  m_flags &= ~WidgetFlag::StyleStale;
}

// Until the compiled sheets are wired in, widgets have no style values.
const tPropertyValue* Widget::lookupStyleValue(std::string_view /*name*/) const
{
  return nullptr;
}

std::shared_ptr<Facet::Font> Widget::getStyleFont() const
{
  return nullptr;
}

void Widget::discardStyleCaches() {}

bool Widget::findStyleRuleSource(std::string_view /*name*/, std::string& /*source*/) const
{
  return false;
}

} // namespace Kelo::Trellis
