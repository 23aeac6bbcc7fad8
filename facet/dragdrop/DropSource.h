#pragma once
// What a widget is to the drag-and-drop protocol when a drag starts from it: the base that lets
// widgets take part without Facet knowing the widget classes.

namespace Kelo::Facet {

class DropSource {
public:
  virtual ~DropSource() = default;
};

} // namespace Kelo::Facet
