#pragma once
// A picture reference as style values carry it: a loader that decodes the picture for a display
// scale, and one decoded picture per scale kept for the reference's lifetime.

#include "facet/picture/Picture.h"

#include <functional>
#include <map>
#include <memory>

namespace Kelo::Trellis {

class LazyPicture {
public:
  using PicturePtr = std::shared_ptr<const Facet::Picture>;
  // Answers the picture for a scale, or null when there is none at that scale.
  using Loader = std::function<PicturePtr(float scale)>;

  LazyPicture() = default;
  explicit LazyPicture(Loader loader) : m_loader(std::move(loader)) {}

  // A reference that only ever answers this picture (scaled copies for other scales).
  static std::shared_ptr<LazyPicture> fromPicture(PicturePtr picture);

  // The picture at `scale`: the cached one, else the loader's, else a nearest-neighbour copy of
  // the scale-1 picture; null when none can be had.
  PicturePtr resolve(float scale);

  bool empty() const { return !m_loader && m_cache.empty(); }

private:
  PicturePtr cachedOrLoad(float scale);

  Loader m_loader;
  std::map<float, PicturePtr> m_cache;
};

} // namespace Kelo::Trellis
