#pragma once
// The drag side of a widget: it sees the primary button's press, release and drag codes before
// the widget does and may consume them to start a drag.

#include "facet/dragdrop/DropSource.h"
#include "trellis/WidgetMouse.h"

#include <cstdint>

namespace Kelo::Trellis {

class DragDropSource : public Facet::DropSource {
public:
  // True when the code started or continued a drag; the widget then does not see it.
  virtual bool offerDragMouse(uint32_t /*code*/, const tWidgetMouseData& /*data*/) { return false; }
};

} // namespace Kelo::Trellis
