#pragma once
// The object a drag starts from. Drags are not started yet: this base only gives widgets their
// place in the drag-and-drop protocol.

namespace Kelo::Facet {

class DropSource {
public:
  virtual ~DropSource() = default;
};

} // namespace Kelo::Facet
