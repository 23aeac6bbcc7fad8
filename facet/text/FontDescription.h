#pragma once
// What the style system says about a font: where its face comes from, its size and style.

#include <cstdint>
#include <string>
#include <tuple>

namespace Kelo::Facet {

class FontManager;

struct FontDescription {
  enum eStyleFlags : uint32_t { eUnderline = 1u << 2, eHinting = 1u << 4 };

  std::string name;
  uint32_t resourceId = 0; // 0: the name is the face key
  uint32_t size = 0;       // pixels at picture scale 1
  uint32_t styleFlags = 0;
  FontManager* manager = nullptr; // null: the process-wide default manager

  // Field by field, so that descriptions can key ordered font caches.
  bool operator==(const FontDescription& other) const;
  bool operator<(const FontDescription& other) const;

private:
  auto fields() const { return std::tie(name, resourceId, size, styleFlags, manager); }
};

inline bool FontDescription::operator==(const FontDescription& other) const
{
  return fields() == other.fields();
}
inline bool FontDescription::operator<(const FontDescription& other) const
{
  return fields() < other.fields();
}

} // namespace Kelo::Facet
