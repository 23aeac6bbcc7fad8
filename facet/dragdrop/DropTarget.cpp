#include "facet/dragdrop/DropTarget.h"

#include "facet/clipboard/InternalClipBoardFormat.h"
#include "facet/dragdrop/DragData.h"
#include "facet/dragdrop/DragObservers.h"
#include "facet/dragdrop/DragRecord.h"
#include "facet/loop/EventTypes.h"
#include "facet/window/WindowBase.h"
#include "facet/window/WindowImpl.h"

#include <algorithm>
#include <vector>

namespace Kelo::Facet::DETAIL {
namespace {

// The drop targets of live windows; drags run on the user-interface thread only.
// Never destroyed: objects with static storage may still remove themselves at exit, and the
// order of static destructors would otherwise decide whether the registry is still there.
std::vector<DropTarget*>& liveDropTargets()
{
  static auto* targets = new std::vector<DropTarget*>;
  return *targets;
}

} // namespace

DropTarget::DropTarget(WindowBase& window) : m_window(window)
{
  liveDropTargets().push_back(this);
}

DropTarget::~DropTarget()
{
  std::erase(liveDropTargets(), this);
}

void DropTarget::forget(const EventTarget* target)
{
  if (m_current == target) {
    m_current = nullptr;
    m_effect = 0;
  }
}

bool DropTarget::refused(DragData& data) const
{
  InternalClipBoardFormat internal;
  if (!data.hasFormat(internal.number()) || !data.getData(internal))
    return false;
  return isLiveWindowOtherThan(internal.pointer(), &m_window);
}

void DropTarget::leaveCurrent()
{
  if (m_current)
    m_current->sendEvent(EventType::DragLeave, nullptr, &m_window);
}

uint32_t DropTarget::dragOver(DragData& data, Point point, uint32_t modifiers, uint32_t allowedEffects)
{
  if (refused(data))
    return 0;
  tDragRecord record;
  record.x = point.x;
  record.y = point.y;
  record.modifiers = modifiers;
  record.data = &data;
  record.allowedEffects = allowedEffects;
  const bool accepted = m_window.sendEvent(EventType::DragOver, &record, &m_window);
  notifyDragObservers(EventType::DragOver, &record, &m_window);
  if (!accepted)
    return 0;
  EventTarget* target = record.chosenTarget ? record.chosenTarget : &m_window;
  // The highest bit hands the drag to the first candidate with the effect the handler answered:
  // with no effect of its own that candidate could never receive the drop.
  const uint32_t effect = record.effect & ~DragEffect::FirstCandidate;
  if ((record.effect & DragEffect::FirstCandidate) != 0 && !record.candidates.empty())
    target = record.candidates.front();
  if (m_current && m_current != target)
    leaveCurrent();
  m_current = target;
  m_effect = effect;
  return m_effect;
}

void DropTarget::dragLeave()
{
  leaveCurrent();
  notifyDragObservers(EventType::DragLeave, nullptr, &m_window);
  m_current = nullptr;
  m_effect = 0;
}

uint32_t DropTarget::drop(DragData& data, Point point, uint32_t modifiers, uint32_t allowedEffects)
{
  uint32_t effect = 0;
  if (m_current && m_effect != 0) {
    tDragRecord record;
    record.x = point.x;
    record.y = point.y;
    record.modifiers = modifiers;
    record.data = &data;
    record.effect = m_effect;
    record.allowedEffects = allowedEffects;
    m_current->sendEvent(EventType::Drop, &record, &m_window);
    notifyDragObservers(EventType::Drop, &record, &m_window);
    effect = m_effect;
  }
  dragLeave();
  return effect;
}

} // namespace Kelo::Facet::DETAIL

namespace Kelo::Facet {

void forgetDropTarget(const EventTarget* target)
{
  for (DETAIL::DropTarget* dropTarget : DETAIL::liveDropTargets())
    dropTarget->forget(target);
}

} // namespace Kelo::Facet
