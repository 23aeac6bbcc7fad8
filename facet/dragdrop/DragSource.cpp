/*
 * Runs one drag at a time through the platform, tracked by a file-scope flag that is set before
 * the blocking runDrag and cleared after the completion handler.
 */
#include "facet/dragdrop/DragSource.h"

#include "facet/Platform.h"
#include "facet/clipboard/DirectDataObject.h"
#include "facet/dragdrop/DragRecord.h"

namespace Kelo::Facet {

namespace {
bool running = false;
}

bool dragInProgress()
{
  return running;
}

uint32_t startDrag(std::shared_ptr<DETAIL::DirectDataObject> data, uint32_t allowedEffects, const tDragImage* image,
                   const std::function<void(uint32_t)>& completion)
{
  DETAIL::IPlatform* platform = DETAIL::platform();
  if (running || !platform || !data)
    return DragEffect::NotAccepted;
  running = true;
  bool cancelled = false;
  const uint32_t effect = platform->runDrag(std::move(data), allowedEffects, image, cancelled);
  // Escape takes precedence over any effect, and an effect of 0 becomes NotAccepted, so the result
  // is never 0.
  const uint32_t result = cancelled ? DragEffect::Cancelled : effect != 0 ? effect : DragEffect::NotAccepted;
  if (completion)
    completion(result);
  running = false;
  return result;
}

} // namespace Kelo::Facet
