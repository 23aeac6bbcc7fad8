#pragma once
// What widgets use to start drags and to read the data of a drag that is over them, without
// knowing the platform. The application holds one (Application::dragDropDelegate); a program
// without drag and drop may use NOPDragDropDelegate, which does nothing in every operation.
//
// The operations (15):
//   starting drags      startTextDrag, startFileDrag, startInternalDrag, startDataDrag
//   the drag under way  isDragging
//   internal drag types internalDragType
//   reading drag data   formatsOf, hasText, getText, hasFiles, getFiles,
//                       hasInternalObject, getInternalObject
//   watching drags      addDragObserver, removeDragObserver
//
// A drag answers what startDrag answers: the effect the target took, DragEffect::Cancelled (64)
// after Escape, DragEffect::NotAccepted (128) when nothing took it or no drag could start. The
// completion handler, when given, hears the same result.
//
// An internal-object drag carries a pointer and a length (InternalClipBoardFormat) and the number
// of its internal drag type; its object is found again only inside this process and only while
// the drag runs.

#include "facet/dragdrop/DragImage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Facet {

class DragData;
class EventTarget;

namespace DETAIL {
class DirectDataObject;
}

struct tInternalDragObject {
  const void* pointer = nullptr;
  uint64_t length = 0;
};

class IDragDropDelegate {
public:
  using Completion = std::function<void(uint32_t)>;

  virtual ~IDragDropDelegate() = default;

  // 1. Drags UTF-8 text.
  virtual uint32_t startTextDrag(std::string_view utf8, uint32_t allowedEffects, const tDragImage* image,
                                 const Completion& completion) = 0;
  // 2. Drags a list of paths (UTF-8).
  virtual uint32_t startFileDrag(const std::vector<std::string>& paths, uint32_t allowedEffects,
                                 const tDragImage* image, const Completion& completion) = 0;
  // 3. Drags an object of this process under an internal drag type name.
  virtual uint32_t startInternalDrag(std::string_view typeName, const tInternalDragObject& object,
                                     uint32_t allowedEffects, const tDragImage* image,
                                     const Completion& completion) = 0;
  // 4. Drags data built by the caller in any formats.
  virtual uint32_t startDataDrag(std::shared_ptr<DETAIL::DirectDataObject> data, uint32_t allowedEffects,
                                 const tDragImage* image, const Completion& completion) = 0;
  // 5. True while a drag started by this process runs.
  virtual bool isDragging() const = 0;
  // 6. The process-wide number of an internal drag type name (0 when not supported).
  virtual uint64_t internalDragType(std::string_view typeName) = 0;
  // 7. The clipboard format numbers the drag offers.
  virtual std::vector<uint32_t> formatsOf(DragData& data) = 0;
  // 8., 9. Text in the drag.
  virtual bool hasText(DragData& data) = 0;
  virtual bool getText(DragData& data, std::string& utf8) = 0;
  // 10., 11. A list of paths in the drag.
  virtual bool hasFiles(DragData& data) = 0;
  virtual bool getFiles(DragData& data, std::vector<std::string>& paths) = 0;
  // 12., 13. An object of this process of the named internal drag type.
  virtual bool hasInternalObject(DragData& data, std::string_view typeName) = 0;
  virtual bool getInternalObject(DragData& data, std::string_view typeName, tInternalDragObject& object) = 0;
  // 14., 15. Event targets notified of every drag over this program's windows.
  virtual void addDragObserver(EventTarget* observer) = 0;
  virtual void removeDragObserver(EventTarget* observer) = 0;
};

} // namespace Kelo::Facet
