#pragma once
// Drags started by this program. A drag runs until the pointer button is released or Escape is
// pressed, handling display events meanwhile (so windows of this program can be targets).

#include "facet/dragdrop/DragImage.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Kelo::Facet {

namespace DETAIL {
class DirectDataObject;
}

// Drags the data. Result: DragEffect::Cancelled (64) after Escape, else the effect the target
// took, or DragEffect::NotAccepted (128) when none took it (also when no drag could start, or
// while another drag runs). The completion handler, if any, hears the same result.
uint32_t startDrag(std::shared_ptr<DETAIL::DirectDataObject> data, uint32_t allowedEffects,
                   const tDragImage* image = nullptr, const std::function<void(uint32_t)>& completion = {});
// True while startDrag runs.
bool dragInProgress();

} // namespace Kelo::Facet
