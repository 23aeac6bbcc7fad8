#pragma once
// The event targets that watch every drag over the windows of this process: each is notified
// (EventTarget::notify) of DragOver, Drop and DragLeave with the window as the source.

#include <cstdint>

namespace Kelo::Facet {

class EventTarget;

void addDragObserver(EventTarget* observer);
void removeDragObserver(EventTarget* observer);

namespace DETAIL {
void notifyDragObservers(uint32_t type, void* data, void* source);
}

} // namespace Kelo::Facet
