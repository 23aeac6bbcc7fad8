#pragma once
// The application's delegate: drags through the platform's drag source (startDrag), data read
// through the drag's own DragData, internal drag types from DragTypeRegistry, observers kept by
// DragObservers.

#include "facet/dragdrop/IDragDropDelegate.h"

namespace Kelo::Facet {

class ClipBoardFormatHandle;

class WindowingDragDropDelegate : public IDragDropDelegate {
public:
  uint32_t startTextDrag(std::string_view utf8, uint32_t allowedEffects, const tDragImage* image,
                         const Completion& completion) override;
  uint32_t startFileDrag(const std::vector<std::string>& paths, uint32_t allowedEffects, const tDragImage* image,
                         const Completion& completion) override;
  uint32_t startInternalDrag(std::string_view typeName, const tInternalDragObject& object, uint32_t allowedEffects,
                             const tDragImage* image, const Completion& completion) override;
  uint32_t startDataDrag(std::shared_ptr<DETAIL::DirectDataObject> data, uint32_t allowedEffects,
                         const tDragImage* image, const Completion& completion) override;
  bool isDragging() const override;
  uint64_t internalDragType(std::string_view typeName) override;
  std::vector<uint32_t> formatsOf(DragData& data) override;
  bool hasText(DragData& data) override;
  bool getText(DragData& data, std::string& utf8) override;
  bool hasFiles(DragData& data) override;
  bool getFiles(DragData& data, std::vector<std::string>& paths) override;
  bool hasInternalObject(DragData& data, std::string_view typeName) override;
  bool getInternalObject(DragData& data, std::string_view typeName, tInternalDragObject& object) override;
  void addDragObserver(EventTarget* observer) override;
  void removeDragObserver(EventTarget* observer) override;

  // The format beside the internal object that names its drag type: the type's number, 8 bytes,
  // little-endian.
  static const ClipBoardFormatHandle& dragTypeHandle();
};

} // namespace Kelo::Facet
