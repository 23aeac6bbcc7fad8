/*
 * Supplies the shortener that ignores the width and returns the text unchanged.
 */
#include "facet/text/TextShortener.h"

namespace Kelo::Facet {

TextShortener noShortening()
{
  return [](std::string_view text, int32_t, const tTextMeasures&) { return std::string(text); };
}

} // namespace Kelo::Facet
