#pragma once
// A widget's paint properties resolved once per style application: for each paint property the
// matching rules' (state conditions, value) pairs in resolution order, so that painting only
// tests states. The value at paint time is that of the first pair whose state conditions hold
// for the states passed, which equals a fresh lookup while the element's identity, attributes
// and ancestors are unchanged.
//
// Only values of the property's form enter: colours as colours, palettes, animation indices as
// ints with unit number, alignments as texts (stored as their codes), displacements as points,
// fonts and pictures as such, "picture-includes-margin" as a bool. The text "no" enters as the
// neutral value: colour 0, palette 0, no font, no picture, index 0, alignment 0x1000, point
// (0, 0), false.
//
// Palette entries are looked up in the sheet the table was built from, so a table must be
// rebuilt (or cleared) before that sheet is destroyed or reloaded.

#include "trellis/style/ColorRole.h"
#include "trellis/style/IStyleElement.h"
#include "trellis/style/PropertyValue.h"
#include "trellis/style/Selector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Kelo::Facet {
class Font;
}

namespace Kelo::Trellis {

class LazyPicture;
class StyleSheet;

class StylePaintTable {
public:
  using tStates = IStyleElement::tStates;

  enum ePaintProperty : size_t {
    // The colour property of role r is r, its palette property eColorRoleCount + r.
    eFirstColor = 0,
    eFirstPalette = eColorRoleCount,
    eFont = 2 * eColorRoleCount,
    eHorizontalAlignment,
    eVerticalAlignment,
    ePicture,
    eAnimationIndex,
    eDyeMaskPicture,
    eDyeMaskAnimationIndex,
    ePictureDisplacement,
    eTextDisplacement,
    ePictureIncludesMargin,
    ePaintPropertyCount,
  };

  StylePaintTable() = default;

  // Rebuilds every list from the element's matching rules in a sheet.
  void build(StyleSheet& sheet, const IStyleElement& element);
  // The same in the element's own sheet (its pane's, or the global one); empty when there is
  // no sheet.
  void build(const IStyleElement& element);
  void clear();

  // The value of the first entry whose state conditions hold, or null when none holds. Values
  // are normalised: colours unsigned, palettes, indices and alignment codes int, the rest as
  // their kind; a "no" font or picture is a null pointer of that kind.
  const tPropertyValue* value(ePaintProperty property, const tStates& states) const;

  // The colour of role R for an element (its states now): the role's colour property c (0 when
  // none); with a palette p other than 0, the entry "palette<p>-color<index>" looked up on the
  // element's root with c as the default.
  uint32_t color(eColorRole role, const IStyleElement& element, int paletteIndex = 0) const;
  // The font entry: null for "no", `fallback` when no entry holds.
  std::shared_ptr<Facet::Font> font(const tStates& states, std::shared_ptr<Facet::Font> fallback) const;
  std::shared_ptr<LazyPicture> picture(const tStates& states) const;
  std::shared_ptr<LazyPicture> dyeMaskPicture(const tStates& states) const;
  int32_t animationIndex(const tStates& states) const;
  int32_t dyeMaskAnimationIndex(const tStates& states) const;
  // The alignment code, or empty (the painter's default) when no entry holds.
  std::optional<uint32_t> horizontalAlignment(const tStates& states) const;
  std::optional<uint32_t> verticalAlignment(const tStates& states) const;
  tPoint pictureDisplacement(const tStates& states) const;
  tPoint textDisplacement(const tStates& states) const;
  bool pictureIncludesMargin(const tStates& states) const;

  // How many entries a property holds (tests).
  size_t entryCount(size_t property) const { return m_entries[property].size(); }

private:
  struct tEntry {
    tStateSelector states;
    tPropertyValue value;
  };

  std::array<std::vector<tEntry>, ePaintPropertyCount> m_entries;
  // Where palette entries are looked up; the sheet the table was built from.
  StyleSheet* m_sheet = nullptr;
};

} // namespace Kelo::Trellis
