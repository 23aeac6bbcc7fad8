#pragma once
// The typed style getters: a property's value for an element as an int, colour, text, bool, font
// or picture. A value of another kind counts as absent (default, found false); the text "no"
// (unit text) gives 0, transparent, the empty text, false or no picture, found true.
//
// Without a sheet argument they read the element's own sheet: its pane's, or the global sheet
// when it has none; before Init (no global sheet) every getter answers its default, not found.
// With one they read that sheet (a paint table's palette entries, a sheet on its own).

#include "trellis/style/IStyleElement.h"
#include "trellis/style/InternedName.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kelo::Facet {
class Font;
}

namespace Kelo::Trellis {

class LazyPicture;
class StyleSheet;

// The sheet an element resolves its properties in, or null before Init.
StyleSheet* styleSheetOf(const IStyleElement& element);

int32_t getStyleInt(const IStyleElement& element, InternedName property, int32_t defaultValue, bool* found = nullptr);
uint32_t getStyleColor(const IStyleElement& element, InternedName property, uint32_t defaultValue,
                       bool* found = nullptr);
std::string getStyleText(const IStyleElement& element, InternedName property, const std::string& defaultValue,
                         bool* found = nullptr);
bool getStyleBool(const IStyleElement& element, InternedName property, bool defaultValue, bool* found = nullptr);
// The "font" value: null for "no", the sheet's default font when no rule gives one.
std::shared_ptr<Facet::Font> getStyleFont(const IStyleElement& element);
// A picture reference: null for "no" and when absent.
std::shared_ptr<LazyPicture> getStylePicture(const IStyleElement& element, InternedName property,
                                             bool* found = nullptr);

int32_t getStyleInt(StyleSheet& sheet, const IStyleElement& element, InternedName property, int32_t defaultValue,
                    bool* found = nullptr);
uint32_t getStyleColor(StyleSheet& sheet, const IStyleElement& element, InternedName property, uint32_t defaultValue,
                       bool* found = nullptr);
std::string getStyleText(StyleSheet& sheet, const IStyleElement& element, InternedName property,
                         const std::string& defaultValue, bool* found = nullptr);
bool getStyleBool(StyleSheet& sheet, const IStyleElement& element, InternedName property, bool defaultValue,
                  bool* found = nullptr);
std::shared_ptr<Facet::Font> getStyleFont(StyleSheet& sheet, const IStyleElement& element);
std::shared_ptr<LazyPicture> getStylePicture(StyleSheet& sheet, const IStyleElement& element, InternedName property,
                                             bool* found = nullptr);

// Discards the element's candidate cache entries in every sheet (call it for each element of a
// destroyed or moved subtree, and when an id or class changes).
void forgetStyleElement(const IStyleElement& element);

} // namespace Kelo::Trellis
