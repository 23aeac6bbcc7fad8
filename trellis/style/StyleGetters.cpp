#include "trellis/style/StyleGetters.h"

#include "trellis/Init.h"
#include "trellis/style/StyleSheet.h"

namespace Kelo::Trellis {

namespace {

void setNotFound(bool* found)
{
  if (found != nullptr)
    *found = false;
}

} // namespace

StyleSheet* styleSheetOf(const IStyleElement& element)
{
  if (StyleSheet* own = element.styleSheet())
    return own;
  return globalStyleSheet();
}

int32_t getStyleInt(const IStyleElement& element, InternedName property, int32_t defaultValue, bool* found)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return sheet->getInt(element, property, defaultValue, found);
  setNotFound(found);
  return defaultValue;
}

uint32_t getStyleColor(const IStyleElement& element, InternedName property, uint32_t defaultValue, bool* found)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return sheet->getColor(element, property, defaultValue, found);
  setNotFound(found);
  return defaultValue;
}

std::string getStyleText(const IStyleElement& element, InternedName property, const std::string& defaultValue,
                         bool* found)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return sheet->getText(element, property, defaultValue, found);
  setNotFound(found);
  return defaultValue;
}

bool getStyleBool(const IStyleElement& element, InternedName property, bool defaultValue, bool* found)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return sheet->getBool(element, property, defaultValue, found);
  setNotFound(found);
  return defaultValue;
}

std::shared_ptr<Facet::Font> getStyleFont(const IStyleElement& element)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return sheet->getFont(element);
  return nullptr;
}

std::shared_ptr<LazyPicture> getStylePicture(const IStyleElement& element, InternedName property, bool* found)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return sheet->getPicture(element, property, found);
  setNotFound(found);
  return nullptr;
}

void forgetStyleElement(const IStyleElement& element)
{
  StyleSheet::forgetElementInAllSheets(&element);
}

} // namespace Kelo::Trellis
