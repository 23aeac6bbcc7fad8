#pragma once
// Keeps the font data of every face key once it is loaded, and shares render caches: equal
// requests (face, pixel size, hinting) get the same cache while some font still holds it.

#include "facet/text/FTRenderCache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Kelo::Facet {

class FontManager {
public:
  // A resource id, or a name when the id is 0.
  using FaceKey = std::variant<uint32_t, std::string>;

  FontManager() = default;
  FontManager(const FontManager&) = delete;
  FontManager& operator=(const FontManager&) = delete;

  // The manager used by descriptions that name none.
  static FontManager& defaultManager();

  // Stores `data` under the key when the key has none yet (null data stores nothing). Null when
  // the key has no data or FreeType cannot open the face at that size.
  std::shared_ptr<DETAIL::FTRenderCache> renderCache(const FaceKey& key, uint32_t pixelSize, bool hinting,
                                                     DETAIL::FTRenderCache::FontData data = nullptr);

  bool hasFace(const FaceKey& key) const { return m_faces.count(key) != 0; }

private:
  struct tFaceEntry {
    DETAIL::FTRenderCache::FontData data;
    std::map<std::pair<uint32_t, bool>, std::weak_ptr<DETAIL::FTRenderCache>> caches;
  };

  std::map<FaceKey, tFaceEntry> m_faces;
};

} // namespace Kelo::Facet
