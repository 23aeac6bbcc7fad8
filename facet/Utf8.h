#pragma once
// Facet's name for the UTF-8 decoder, which lives with the other text conversions in Orbis.

#include "orbis/Utf.h"

namespace Kelo::Facet::DETAIL {

using Orbis::decodeUtf8;
using Orbis::kReplacementCharacter;

} // namespace Kelo::Facet::DETAIL
