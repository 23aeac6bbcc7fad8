/*
 * Provides typed accessors for style properties. The overloads that take a sheet look the property
 * up with StyleSheet::lookup and accept the value only when its variant holds the asked type,
 * reading the text "no" as that type's empty value. The overloads that take only an element first
 * pick the element's own sheet or the global one, and return the default when there is neither.
 * When found is non-null, it reports whether a usable value was read.
 */
#include "trellis/style/StyleGetters.h"

#include "trellis/Init.h"
#include "trellis/style/StylePropertyNames.h"
#include "trellis/style/StyleSheet.h"

#include <optional>

namespace Kelo::Trellis {

namespace {

bool isNo(const tPropertyValue& value)
{
  const auto* text = std::get_if<std::string>(&value.value);
  // Only an eText value counts, so a "no" of another unit is read as ordinary text.
  return value.unit == Property::eText && text != nullptr && *text == "no";
}

// The value if it is of kind T, `none` for the text "no"; nothing when absent or of another kind.
// "no" is tested first: it is itself a text.
template <class T> std::optional<T> typedValue(const tPropertyValue* value, const T& none)
{
  if (value == nullptr)
    return std::nullopt;
  if (isNo(*value))
    return none;
  // A value of another kind gives nothing. E.g. an int32_t 5 asked for by getStyleColor (uint32_t)
  // falls back to the default, with found false.
  if (const auto* typed = std::get_if<T>(&value->value))
    return *typed;
  return std::nullopt;
}

template <class T>
T typedValueOr(StyleSheet& sheet, const IStyleElement& element, InternedName property, const T& none,
               const T& defaultValue, bool* found)
{
  std::optional<T> typed = typedValue(sheet.lookup(element, property), none);
  // "no" sets found to true, since it is an explicit value.
  if (found != nullptr)
    *found = typed.has_value();
  return typed ? std::move(*typed) : defaultValue;
}

void setNotFound(bool* found)
{
  if (found != nullptr)
    *found = false;
}

} // namespace

StyleSheet* styleSheetOf(const IStyleElement& element)
{
  // The element's own sheet wins over the global one. A null result, with neither sheet available,
  // makes the callers return their default.
  if (StyleSheet* own = element.styleSheet())
    return own;
  return globalStyleSheet();
}

int32_t getStyleInt(StyleSheet& sheet, const IStyleElement& element, InternedName property, int32_t defaultValue,
                    bool* found)
{
  // The none argument is what "no" reads as: 0 here and for colours, empty for text, false for
  // bools, null for pictures.
  return typedValueOr<int32_t>(sheet, element, property, 0, defaultValue, found);
}

uint32_t getStyleColor(StyleSheet& sheet, const IStyleElement& element, InternedName property, uint32_t defaultValue,
                       bool* found)
{
  return typedValueOr<uint32_t>(sheet, element, property, 0, defaultValue, found);
}

std::string getStyleText(StyleSheet& sheet, const IStyleElement& element, InternedName property,
                         const std::string& defaultValue, bool* found)
{
  return typedValueOr<std::string>(sheet, element, property, {}, defaultValue, found);
}

bool getStyleBool(StyleSheet& sheet, const IStyleElement& element, InternedName property, bool defaultValue,
                  bool* found)
{
  return typedValueOr<bool>(sheet, element, property, false, defaultValue, found);
}

std::shared_ptr<Facet::Font> getStyleFont(StyleSheet& sheet, const IStyleElement& element)
{
  using tFont = std::shared_ptr<Facet::Font>;
  // The text "no" yields a null font rather than the sheet's default font. Only an absent or
  // non-font value falls back to defaultFont().
  if (std::optional<tFont> font = typedValue<tFont>(sheet.lookup(element, stylePropertyNames().font), nullptr))
    return *font;
  return sheet.defaultFont();
}

std::shared_ptr<LazyPicture> getStylePicture(StyleSheet& sheet, const IStyleElement& element, InternedName property,
                                             bool* found)
{
  using tPicture = std::shared_ptr<LazyPicture>;
  return typedValueOr<tPicture>(sheet, element, property, nullptr, nullptr, found);
}

int32_t getStyleInt(const IStyleElement& element, InternedName property, int32_t defaultValue, bool* found)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return getStyleInt(*sheet, element, property, defaultValue, found);
  // The lookup never ran, so found must still be cleared for the caller.
  setNotFound(found);
  return defaultValue;
}

uint32_t getStyleColor(const IStyleElement& element, InternedName property, uint32_t defaultValue, bool* found)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return getStyleColor(*sheet, element, property, defaultValue, found);
  setNotFound(found);
  return defaultValue;
}

std::string getStyleText(const IStyleElement& element, InternedName property, const std::string& defaultValue,
                         bool* found)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return getStyleText(*sheet, element, property, defaultValue, found);
  setNotFound(found);
  return defaultValue;
}

bool getStyleBool(const IStyleElement& element, InternedName property, bool defaultValue, bool* found)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return getStyleBool(*sheet, element, property, defaultValue, found);
  setNotFound(found);
  return defaultValue;
}

std::shared_ptr<Facet::Font> getStyleFont(const IStyleElement& element)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return getStyleFont(*sheet, element);
  // With no sheet there is no default font to fall back to, so the result is null.
  return nullptr;
}

std::shared_ptr<LazyPicture> getStylePicture(const IStyleElement& element, InternedName property, bool* found)
{
  if (StyleSheet* sheet = styleSheetOf(element))
    return getStylePicture(*sheet, element, property, found);
  setNotFound(found);
  return nullptr;
}

void forgetStyleElement(const IStyleElement& element)
{
  StyleSheet::forgetElementInAllSheets(&element);
}

} // namespace Kelo::Trellis
