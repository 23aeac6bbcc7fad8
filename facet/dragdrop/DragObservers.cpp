#include "facet/dragdrop/DragObservers.h"

#include "facet/loop/EventTarget.h"

#include <algorithm>
#include <vector>

namespace Kelo::Facet {

namespace {
// Never destroyed: objects with static storage may still remove themselves at exit, and the
// order of static destructors would otherwise decide whether the registry is still there.
std::vector<EventTarget*>& observers()
{
  static auto* list = new std::vector<EventTarget*>;
  return *list;
}
} // namespace

void addDragObserver(EventTarget* observer)
{
  auto& list = observers();
  if (observer && std::find(list.begin(), list.end(), observer) == list.end())
    list.push_back(observer);
}

void removeDragObserver(EventTarget* observer)
{
  std::erase(observers(), observer);
}

namespace DETAIL {
void notifyDragObservers(uint32_t type, void* data, void* source)
{
  // An observer may remove itself (or another) while notified.
  const std::vector<EventTarget*> list = observers();
  for (EventTarget* observer : list)
    if (std::find(observers().begin(), observers().end(), observer) != observers().end())
      observer->notify(type, data, source);
}
} // namespace DETAIL

} // namespace Kelo::Facet
