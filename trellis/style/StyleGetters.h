#pragma once
// The typed getters on an element's own sheet: its pane's sheet, or the global sheet when it
// has none. Before Init (no global sheet) every getter answers its default, not found.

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
std::shared_ptr<Facet::Font> getStyleFont(const IStyleElement& element);
std::shared_ptr<LazyPicture> getStylePicture(const IStyleElement& element, InternedName property,
                                             bool* found = nullptr);

// Discards the element's candidate cache entries in every sheet (call it for each element of a
// destroyed or moved subtree, and when an id or class changes).
void forgetStyleElement(const IStyleElement& element);

} // namespace Kelo::Trellis
