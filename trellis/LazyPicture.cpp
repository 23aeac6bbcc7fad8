#include "trellis/LazyPicture.h"

namespace Kelo::Trellis {

std::shared_ptr<LazyPicture> LazyPicture::fromPicture(PicturePtr picture)
{
  auto reference = std::make_shared<LazyPicture>();
  if (picture)
    reference->m_cache.emplace(1.0f, std::move(picture));
  return reference;
}

LazyPicture::PicturePtr LazyPicture::cachedOrLoad(float scale)
{
  if (auto found = m_cache.find(scale); found != m_cache.end())
    return found->second;
  if (!m_loader)
    return nullptr;
  PicturePtr picture = m_loader(scale);
  if (picture)
    m_cache.emplace(scale, picture);
  return picture;
}

LazyPicture::PicturePtr LazyPicture::resolve(float scale)
{
  if (auto found = m_cache.find(scale); found != m_cache.end())
    return found->second;
  if (m_loader) {
    if (PicturePtr picture = m_loader(scale)) {
      m_cache.emplace(scale, picture);
      return picture;
    }
  }
  if (scale == 1.0f)
    return nullptr;
  // The loader had nothing for this scale: derive it once from the scale-1 picture. A failed
  // scale-1 load is not cached, so it is asked again next time.
  PicturePtr base = cachedOrLoad(1.0f);
  if (!base)
    return nullptr;
  PicturePtr copy = base->scaled(scale, true);
  if (copy)
    m_cache.emplace(scale, copy);
  return copy;
}

} // namespace Kelo::Trellis
