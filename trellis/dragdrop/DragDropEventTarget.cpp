/*
 * Routes the window's drag events to the registered drop handlers. DragOver asks them in order and
 * remembers the first that accepts. Drop and DragLeave go only to that remembered handler, and
 * destruction tells the drag layer to forget this target.
 */
#include "trellis/dragdrop/DragDropEventTarget.h"

#include "facet/dragdrop/DragRecord.h"
#include "facet/dragdrop/DropTarget.h"
#include "facet/loop/EventTypes.h"

#include <algorithm>
#include <utility>

namespace Kelo::Trellis {

DragDropEventTarget::~DragDropEventTarget()
{
  Facet::forgetDropTarget(this);
}

void DragDropEventTarget::addDropHandler(std::shared_ptr<IDropHandler> handler)
{
  if (handler)
    m_dropHandlers.push_back(std::move(handler));
}

void DragDropEventTarget::removeDropHandler(const IDropHandler* handler)
{
  std::erase_if(m_dropHandlers, [&](const auto& entry) { return entry.get() == handler; });
  // The handler is also cleared if it holds the drag in progress, so it gets no later drop or
  // leave from here.
  if (m_dragHandler.get() == handler)
    m_dragHandler.reset();
}

bool DragDropEventTarget::onEvent(uint32_t type, void* data, void* /*source*/)
{
  switch (type) {
  case Facet::EventType::DragOver:
    // Every DragOver starts the choice again from the first handler.
    m_dragHandler.reset();
    for (const auto& handler : m_dropHandlers) {
      if (handler->acceptsDrag(data)) {
        m_dragHandler = handler;
        // The window sends the drop and the leave to the target the answer names: this one.
        if (auto* record = static_cast<Facet::tDragRecord*>(data); record && !record->chosenTarget)
          record->chosenTarget = this;
        return true;
      }
    }
    return false;
  case Facet::EventType::Drop:
    if (!m_dragHandler)
      return false;
    m_dragHandler->drop(data);
    return true;
  case Facet::EventType::DragLeave:
    // The handler is cleared before dragLeft runs, so a re-entrant event finds no handler. The
    // answer is false even when a handler was told.
    if (const auto handler = std::exchange(m_dragHandler, nullptr))
      handler->dragLeft();
    return false;
  default: return false;
  }
}

void DragDropEventTarget::onNotify(uint32_t type, void* data, void* source)
{
  if (type == Facet::EventType::DragLeave)
    onEvent(type, data, source);
}

} // namespace Kelo::Trellis
