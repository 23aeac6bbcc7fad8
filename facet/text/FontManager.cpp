/*
 * Maps each face key to its font data and to weak references of render caches keyed by pixel size
 * and hinting, so a cache lives only while some font holds it.
 */
#include "facet/text/FontManager.h"

namespace Kelo::Facet {

FontManager& FontManager::defaultManager()
{
  static FontManager manager;
  return manager;
}

std::shared_ptr<DETAIL::FTRenderCache> FontManager::renderCache(const FaceKey& key, uint32_t pixelSize, bool hinting,
                                                                DETAIL::FTRenderCache::FontData data)
{
  auto found = m_faces.find(key);
  if (found == m_faces.end()) {
    // An unknown key with no data gives null and stores nothing.
    if (!data)
      return nullptr;
    found = m_faces.emplace(key, tFaceEntry{std::move(data), {}}).first;
  }
  tFaceEntry& entry = found->second;
  // operator[] makes an empty slot. An empty or expired slot is refilled, and a refused face
  // stores null.
  std::weak_ptr<DETAIL::FTRenderCache>& slot = entry.caches[{pixelSize, hinting}];
  if (auto shared = slot.lock())
    return shared;
  auto cache = DETAIL::FTRenderCache::create(entry.data, pixelSize, hinting);
  slot = cache;
  return cache;
}

} // namespace Kelo::Facet
