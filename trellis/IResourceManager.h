#pragma once
// What the style sheet parser needs from the resource manager: a stream for a named resource.
// The resource manager implements it; tests implement it over memory.

#include "orbis/Stream.h"

#include <memory>
#include <string>

namespace Kelo::Trellis {

class IResourceManager {
public:
  enum eResourceKind : int { ePicture = 0, eStyleSheet = 1, eFont = 2 };

  virtual ~IResourceManager() = default;

  // The stream of the named resource of that kind (name in UTF-8), or null. With `report` set a
  // missing resource is announced to the style error listeners by the implementation.
  virtual std::shared_ptr<Orbis::Stream> getResourceStream(const std::string& name, eResourceKind kind,
                                                           bool report) = 0;
};

} // namespace Kelo::Trellis
