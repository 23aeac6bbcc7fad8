/*
 * Resolves a widget's paint properties into one ordered list of (state conditions, normalised
 * value) pairs per property, then answers typed queries from those lists at paint time. build
 * walks every property index, asks the sheet for the rules matching the element under that
 * property's name, and keeps only values that normalised accepts. value returns the first pair
 * whose conditions hold, and the typed getters convert that entry with valueOr. color additionally
 * consults the sheet remembered by build for palette entries, so build or clear must run before
 * color is meaningful.
 */
#include "trellis/paint/StylePaintTable.h"

#include "trellis/style/Alignment.h"
#include "trellis/style/SelectorMatcher.h"
#include "trellis/style/StyleGetters.h"
#include "trellis/style/StylePropertyNames.h"
#include "trellis/style/StyleSheet.h"

#include <optional>
#include <utility>

namespace Kelo::Trellis {

namespace {

using ePaintProperty = StylePaintTable::ePaintProperty;

// Indices below eFirstPalette are colour roles and those below eFont are palette roles, each
// offset back to its role number; the build loop reaches the default branch only with
// ePictureIncludesMargin.
InternedName propertyName(size_t property)
{
  const StylePropertyNames& names = stylePropertyNames();
  if (property < StylePaintTable::eFirstPalette)
    return colorRoleProperty(static_cast<eColorRole>(property));
  if (property < StylePaintTable::eFont)
    return colorRolePaletteProperty(static_cast<eColorRole>(property - StylePaintTable::eFirstPalette));
  switch (property) {
  case StylePaintTable::eFont: return names.font;
  case StylePaintTable::eHorizontalAlignment: return names.horizontalAlignment;
  case StylePaintTable::eVerticalAlignment: return names.verticalAlignment;
  case StylePaintTable::ePicture: return names.picture;
  case StylePaintTable::eAnimationIndex: return names.animationIndex;
  case StylePaintTable::eDyeMaskPicture: return names.dyeMaskPicture;
  case StylePaintTable::eDyeMaskAnimationIndex: return names.dyeMaskAnimationIndex;
  case StylePaintTable::ePictureDisplacement: return names.pictureDisplacement;
  case StylePaintTable::eTextDisplacement: return names.textDisplacement;
  default: return names.pictureIncludesMargin;
  }
}

// Only a text-unit value whose string is exactly "no" counts; a "no" stored under another unit is
// treated as an ordinary value.
bool isNo(const tPropertyValue& value)
{
  const auto* text = std::get_if<std::string>(&value.value);
  return value.unit == Property::eText && text != nullptr && *text == "no";
}

tPropertyValue intValue(int32_t number)
{
  return tPropertyValue{number, Property::eNumber};
}

// The value in the property's normalised form, or empty when it has another form.
std::optional<tPropertyValue> normalised(size_t property, const tPropertyValue& value)
{
  // Alignments ignore this flag: a "no" alignment goes through the text branch below and becomes
  // horizontalAlignmentCode or verticalAlignmentCode of "no", which is eAlignLeft.
  const bool no = isNo(value);
  if (property < StylePaintTable::eFirstPalette) {
    if (no)
      return tPropertyValue{uint32_t(0), Property::eColor};
    if (std::holds_alternative<uint32_t>(value.value))
      return value;
    return std::nullopt;
  }
  if (property < StylePaintTable::eFont || property == StylePaintTable::eAnimationIndex ||
      property == StylePaintTable::eDyeMaskAnimationIndex) {
    if (no)
      return intValue(0);
    // A palette is read as an int of any unit; a frame index only as a plain number.
    const bool anyUnit = property < StylePaintTable::eFont;
    if (std::holds_alternative<int32_t>(value.value) && (anyUnit || value.unit == Property::eNumber))
      return value;
    return std::nullopt;
  }
  switch (property) {
  case StylePaintTable::eFont:
    if (no)
      return tPropertyValue{std::shared_ptr<Facet::Font>(), Property::eFont};
    if (std::holds_alternative<std::shared_ptr<Facet::Font>>(value.value))
      return value;
    return std::nullopt;
  case StylePaintTable::ePicture:
  case StylePaintTable::eDyeMaskPicture:
    if (no)
      return tPropertyValue{std::shared_ptr<LazyPicture>(), Property::ePicture};
    if (std::holds_alternative<std::shared_ptr<LazyPicture>>(value.value))
      return value;
    return std::nullopt;
  case StylePaintTable::eHorizontalAlignment:
  case StylePaintTable::eVerticalAlignment:
    // Any string is accepted whatever its unit, because both code maps turn unknown text into
    // eAlignLeft.
    if (const auto* text = std::get_if<std::string>(&value.value)) {
      const uint32_t code = property == StylePaintTable::eHorizontalAlignment ? horizontalAlignmentCode(*text)
                                                                              : verticalAlignmentCode(*text);
      return intValue(static_cast<int32_t>(code));
    }
    return std::nullopt;
  case StylePaintTable::ePictureDisplacement:
  case StylePaintTable::eTextDisplacement:
    if (no)
      return tPropertyValue{tPoint{}, Property::ePoint};
    if (std::holds_alternative<tPoint>(value.value))
      return value;
    return std::nullopt;
  default:
    if (no)
      return tPropertyValue{false, Property::eBoolean};
    if (std::holds_alternative<bool>(value.value))
      return value;
    return std::nullopt;
  }
}

} // namespace

void StylePaintTable::build(StyleSheet& sheet, const IStyleElement& element)
{
  // Remembered for later palette lookups in color.
  m_sheet = &sheet;
  for (size_t property = 0; property < ePaintPropertyCount; ++property) {
    std::vector<tEntry>& entries = m_entries[property];
    // Each list is emptied first, so a rebuild never keeps entries from an earlier sheet or state.
    entries.clear();
    // Rules are appended in the order matchingRules returns them, and value picks the first that
    // holds, so that order decides precedence. A rule whose value has the wrong form is dropped,
    // so a later rule can still win.
    for (const StyleRule* rule : sheet.matchingRules(element, propertyName(property))) {
      if (std::optional<tPropertyValue> value = normalised(property, rule->value))
        entries.push_back({rule->selector->states, std::move(*value)});
    }
  }
}

void StylePaintTable::build(const IStyleElement& element)
{
  // With no sheet the table is emptied, so every getter falls back and color skips palettes.
  if (StyleSheet* sheet = styleSheetOf(element))
    build(*sheet, element);
  else
    clear();
}

void StylePaintTable::clear()
{
  for (std::vector<tEntry>& entries : m_entries)
    entries.clear();
  // A null sheet makes color return the plain colour even when a palette entry is stored.
  m_sheet = nullptr;
}

const tPropertyValue* StylePaintTable::value(ePaintProperty property, const tStates& states) const
{
  // Linear scan in build order; the first entry whose state conditions hold wins even if later
  // entries are more specific.
  for (const tEntry& entry : m_entries[property]) {
    if (SelectorMatcher::statesHold(entry.states, states))
      return &entry.value;
  }
  return nullptr;
}

namespace {

// Gives the fallback both when no entry holds and when the entry's value holds another
// alternative.
template <class T> T valueOr(const tPropertyValue* value, T fallback)
{
  if (value != nullptr) {
    if (const auto* typed = std::get_if<T>(&value->value))
      return *typed;
  }
  return fallback;
}

} // namespace

uint32_t StylePaintTable::color(eColorRole role, const IStyleElement& element, int paletteIndex) const
{
  const tStates states = element.styleStates();
  // The role number offsets into the colour and palette ranges, e.g. role 2 reads property 2 and
  // property eColorRoleCount + 2.
  const auto colour = valueOr<uint32_t>(value(static_cast<ePaintProperty>(size_t{eFirstColor} + role), states), 0);
  const auto palette = valueOr<int32_t>(value(static_cast<ePaintProperty>(size_t{eFirstPalette} + role), states), 0);
  // A "no" palette normalises to 0, so it also returns the plain colour.
  if (palette == 0 || m_sheet == nullptr)
    return colour;
  // The palette entry is looked up on the style root when there is one, otherwise on the element
  // itself, with the plain colour as default. For example, palette 3 with paletteIndex 2 asks for
  // the entry of palette 3, colour 2.
  const IStyleElement* root = element.styleRoot();
  return getStyleColor(*m_sheet, root != nullptr ? *root : element, paletteEntryProperty(palette, paletteIndex),
                       colour);
}

std::shared_ptr<Facet::Font> StylePaintTable::font(const tStates& states, std::shared_ptr<Facet::Font> fallback) const
{
  const tPropertyValue* entry = value(eFont, states);
  // An entry that holds always returns its own font, which is null for "no"; the fallback is used
  // only when no entry holds.
  return entry != nullptr ? valueOr<std::shared_ptr<Facet::Font>>(entry, nullptr) : std::move(fallback);
}

std::shared_ptr<LazyPicture> StylePaintTable::picture(const tStates& states) const
{
  return valueOr<std::shared_ptr<LazyPicture>>(value(ePicture, states), nullptr);
}

std::shared_ptr<LazyPicture> StylePaintTable::dyeMaskPicture(const tStates& states) const
{
  return valueOr<std::shared_ptr<LazyPicture>>(value(eDyeMaskPicture, states), nullptr);
}

int32_t StylePaintTable::animationIndex(const tStates& states) const
{
  return valueOr<int32_t>(value(eAnimationIndex, states), 0);
}

int32_t StylePaintTable::dyeMaskAnimationIndex(const tStates& states) const
{
  return valueOr<int32_t>(value(eDyeMaskAnimationIndex, states), 0);
}

std::optional<uint32_t> StylePaintTable::horizontalAlignment(const tStates& states) const
{
  const tPropertyValue* entry = value(eHorizontalAlignment, states);
  // Empty lets the painter choose its default; a stored "no" instead yields eAlignLeft.
  if (entry == nullptr)
    return std::nullopt;
  return static_cast<uint32_t>(valueOr<int32_t>(entry, 0));
}

std::optional<uint32_t> StylePaintTable::verticalAlignment(const tStates& states) const
{
  const tPropertyValue* entry = value(eVerticalAlignment, states);
  if (entry == nullptr)
    return std::nullopt;
  return static_cast<uint32_t>(valueOr<int32_t>(entry, 0));
}

tPoint StylePaintTable::pictureDisplacement(const tStates& states) const
{
  return valueOr<tPoint>(value(ePictureDisplacement, states), tPoint{});
}

tPoint StylePaintTable::textDisplacement(const tStates& states) const
{
  return valueOr<tPoint>(value(eTextDisplacement, states), tPoint{});
}

bool StylePaintTable::pictureIncludesMargin(const tStates& states) const
{
  return valueOr<bool>(value(ePictureIncludesMargin, states), false);
}

} // namespace Kelo::Trellis
