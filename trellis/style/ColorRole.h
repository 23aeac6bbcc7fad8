#pragma once
// The seven colour roles: each has a colour property and a palette property.

#include "trellis/style/InternedName.h"

#include <cstddef>

namespace Kelo::Trellis {

enum eColorRole : size_t {
  eBackgroundColorRole = 0,
  eSelectionBackgroundColorRole = 1,
  eForegroundColorRole = 2,
  eSelectionForegroundColorRole = 3,
  eDyeColorRole = 4,
  eBackgroundBorderColorRole = 5,
  eForegroundBorderColorRole = 6,
  eColorRoleCount = 7,
};

// "background-color", ... for a role below eColorRoleCount.
InternedName colorRoleProperty(eColorRole role);
// "background-color-palette", ...
InternedName colorRolePaletteProperty(eColorRole role);
// The palette entry "palette<p>-color<i>", interned once per (p, i).
InternedName paletteEntryProperty(int palette, int index);

} // namespace Kelo::Trellis
