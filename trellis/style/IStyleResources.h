#pragma once
// What a compiled style sheet needs from the resource manager besides sheet streams: fonts for
// its "font" rules and picture references for its "picture" rules. The resource manager
// implements it; style tests may implement it over memory.

#include "facet/picture/PictureProperties.h"
#include "facet/text/FontDescription.h"
#include "trellis/IResourceManager.h"

#include <memory>
#include <string>

namespace Kelo::Facet {
class Font;
}

namespace Kelo::Trellis {

class LazyPicture;

class IStyleResources : public IResourceManager {
public:
  // The font of a description (shared between equal descriptions), or null when its file
  // cannot be found.
  virtual std::shared_ptr<Facet::Font> findFont(const Facet::FontDescription& description) = 0;
  // A reference that loads the named picture with these properties on first use at each scale.
  virtual std::shared_ptr<LazyPicture> createPictureReference(const std::string& name,
                                                              const Facet::PictureProperties& properties) = 0;
};

} // namespace Kelo::Trellis
