/*
 * Maps the seven colour roles and numbered palette entries to interned property names. Role names
 * are built once into a function-local static table, so every later call is an array lookup.
 * Palette entry names are built on the first request for each (palette, index) pair and then kept
 * in a map.
 */
#include "trellis/style/ColorRole.h"

#include <array>
#include <cstdio>
#include <map>
#include <utility>

namespace Kelo::Trellis {

namespace {

struct tRoleNames {
  std::array<InternedName, eColorRoleCount> colors;
  std::array<InternedName, eColorRoleCount> palettes;
};

const tRoleNames& roleNames()
{
  // The lambda runs only on the first call. A role's palette name is its colour name plus
  // "-palette", e.g. "dye-color-palette".
  static const tRoleNames names = [] {
    static const char* const colorNames[eColorRoleCount] = {
        "background-color", "selection-background-color", "foreground-color",        "selection-foreground-color",
        "dye-color",        "background-border-color",    "foreground-border-color",
    };
    tRoleNames table;
    for (size_t role = 0; role < eColorRoleCount; ++role) {
      table.colors[role] = InternedName(colorNames[role]);
      table.palettes[role] = InternedName(std::string(colorNames[role]) + "-palette");
    }
    return table;
  }();
  return names;
}

} // namespace

InternedName colorRoleProperty(eColorRole role)
{
  // at() throws std::out_of_range for a role of eColorRoleCount or above.
  return roleNames().colors.at(role);
}

InternedName colorRolePaletteProperty(eColorRole role)
{
  return roleNames().palettes.at(role);
}

InternedName paletteEntryProperty(int palette, int index)
{
  // Painters ask for the same few entries on every repaint: build and intern each name once.
  static std::map<std::pair<int, int>, InternedName> cache;
  // try_emplace inserts an empty-name slot only for a new pair; a pair seen before returns its
  // stored name untouched.
  auto [entry, inserted] = cache.try_emplace({palette, index});
  if (inserted) {
    char name[48];
    // E.g. palette 2, index 5 gives "palette2-color5". The 13 fixed characters plus two ints of at
    // most 11 characters each fit in 48.
    std::snprintf(name, sizeof name, "palette%d-color%d", palette, index);
    entry->second = InternedName(name);
  }
  return entry->second;
}

} // namespace Kelo::Trellis
