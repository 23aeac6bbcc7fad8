#pragma once
// The drag side of a widget: it sees the primary button's press, release and drag codes before
// the widget does and may consume them to start a drag, which it does through the application's
// drag-and-drop delegate.

#include "facet/dragdrop/DropSource.h"
#include "trellis/WidgetMouse.h"

#include <cstdint>

namespace Kelo::Facet {
class IDragDropDelegate;
}

namespace Kelo::Trellis {

class DragDropSource : public Facet::DropSource {
public:
  // True when the code started or continued a drag; the widget then does not see it.
  virtual bool offerDragMouse(uint32_t /*code*/, const tWidgetMouseData& /*data*/) { return false; }

  // The application's delegate; without an application, one that does nothing.
  static Facet::IDragDropDelegate& dragDropDelegate();
};

} // namespace Kelo::Trellis
