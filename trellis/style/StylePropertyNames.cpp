/*
 * Hands out the one shared table of interned property names.
 */
#include "trellis/style/StylePropertyNames.h"

namespace Kelo::Trellis {

const StylePropertyNames& stylePropertyNames()
{
  static const StylePropertyNames names;
  return names;
}

} // namespace Kelo::Trellis
