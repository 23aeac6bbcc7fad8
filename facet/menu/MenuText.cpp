/*
 * Strips and locates the '&' marks of menu texts, both walking the text byte by byte.
 */
#include "facet/menu/MenuText.h"

#include "facet/input/KeySymbols.h"
#include "orbis/Utf.h"

namespace Kelo::Facet::DETAIL {

std::string shownMenuText(std::string_view text)
{
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    // A trailing '&' has nothing after it, so it stays as shown text.
    if (text[i] == '&' && i + 1 < text.size())
      ++i;
    shown.push_back(text[i]);
  }
  return shown;
}

tMenuMnemonic menuMnemonic(std::string_view text)
{
  size_t shownLength = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&' || i + 1 >= text.size()) {
      ++shownLength;
      continue;
    }
    ++i;
    // "&&" counts as one shown byte and the search goes on; "Save &As" gives 'A' at offset 5.
    if (text[i] == '&') {
      ++shownLength;
      continue;
    }
    size_t position = i;
    // Decodes the whole UTF-8 character, so a multi-byte access key works.
    const uint32_t character = Orbis::decodeUtf8(text, position);
    return {KeySymbol::toUpper(character), shownLength};
  }
  return {};
}

} // namespace Kelo::Facet::DETAIL
