/*
 * Every drag-and-drop operation is a no-op here. The four start calls return
 * DragEffect::NotAccepted at once and never invoke the completion handler, every query answers
 * false, 0 or an empty list, and observers are discarded.
 */
#pragma once
// The delegate that does nothing: no drag starts (each start answers DragEffect::NotAccepted and
// calls no completion handler), no drag data is found, observers are not kept.

#include "facet/dragdrop/DragRecord.h"
#include "facet/dragdrop/IDragDropDelegate.h"

namespace Kelo::Facet {

// Holds no state, so every call answers the same whatever came before, and isDragging stays false
// because no start call ever begins a drag.
class NOPDragDropDelegate : public IDragDropDelegate {
public:
  // The arguments are left unnamed because none of them is read, including the completion handler.
  uint32_t startTextDrag(std::string_view, uint32_t, const tDragImage*, const Completion&) override
  {
    return DragEffect::NotAccepted;
  }
  uint32_t startFileDrag(const std::vector<std::string>&, uint32_t, const tDragImage*, const Completion&) override
  {
    return DragEffect::NotAccepted;
  }
  uint32_t startInternalDrag(std::string_view, const tInternalDragObject&, uint32_t, const tDragImage*,
                             const Completion&) override
  {
    return DragEffect::NotAccepted;
  }
  uint32_t startDataDrag(std::shared_ptr<DETAIL::DirectDataObject>, uint32_t, const tDragImage*,
                         const Completion&) override
  {
    return DragEffect::NotAccepted;
  }
  bool isDragging() const override { return false; }
  // 0 is the interface's answer for a type name that is not supported.
  uint64_t internalDragType(std::string_view) override { return 0; }
  std::vector<uint32_t> formatsOf(DragData&) override { return {}; }
  bool hasText(DragData&) override { return false; }
  bool getText(DragData&, std::string&) override { return false; }
  bool hasFiles(DragData&) override { return false; }
  bool getFiles(DragData&, std::vector<std::string>&) override { return false; }
  bool hasInternalObject(DragData&, std::string_view) override { return false; }
  bool getInternalObject(DragData&, std::string_view, tInternalDragObject&) override { return false; }
  // Nothing is stored, so removeDragObserver has nothing to find, and calling it without a
  // matching add does no harm.
  void addDragObserver(EventTarget*) override {}
  void removeDragObserver(EventTarget*) override {}
};

} // namespace Kelo::Facet
