/*
 * Builds drag payloads out of clipboard formats and reads them back out of a drag's DragData. Each
 * start call packs its content into a DETAIL::DirectDataObject and passes through startDataDrag
 * into startDrag. Internal drags add a second raw format beside the InternalClipBoardFormat that
 * holds the drag type number as 8 little-endian bytes. The readers test a format's number with
 * hasFormat before fetching it. getInternalObject compares the stored type number with
 * DragTypeRegistry::lookup, so an object is returned only under the name it was started with.
 */
#include "facet/dragdrop/WindowingDragDropDelegate.h"

#include "facet/clipboard/ClipBoardFormatHandle.h"
#include "facet/clipboard/DirectDataObject.h"
#include "facet/clipboard/FileListClipBoardFormat.h"
#include "facet/clipboard/InternalClipBoardFormat.h"
#include "facet/clipboard/RawDataClipBoardFormat.h"
#include "facet/clipboard/TextClipBoardFormat.h"
#include "facet/dragdrop/DragData.h"
#include "facet/dragdrop/DragObservers.h"
#include "facet/dragdrop/DragRecord.h"
#include "facet/dragdrop/DragSource.h"
#include "facet/dragdrop/DragTypeRegistry.h"

namespace Kelo::Facet {

namespace {
// Writes the lowest byte first: 0x0102 gives {0x02, 0x01, 0, 0, 0, 0, 0, 0}. typeOf rebuilds the
// number in the same order, so the two must change together.
std::vector<uint8_t> typeBytes(uint64_t number)
{
  std::vector<uint8_t> bytes(8);
  for (size_t i = 0; i < 8; ++i)
    bytes[i] = uint8_t(number >> (8 * i));
  return bytes;
}

// The drag type number the data carries, 0 when it carries none.
uint64_t typeOf(DragData& data)
{
  // A missing format, a failed read and any length other than 8 all give 0, which
  // getInternalObject treats as no type at all.
  RawDataClipBoardFormat type(WindowingDragDropDelegate::dragTypeHandle());
  if (!data.hasFormat(type.number()) || !data.getData(type) || type.bytes().size() != 8)
    return 0;
  uint64_t number = 0;
  for (size_t i = 0; i < 8; ++i)
    number |= uint64_t(type.bytes()[i]) << (8 * i);
  return number;
}
} // namespace

// A function-local static, so the one handle is created on first use and shared by the writer in
// startInternalDrag and the reader in typeOf.
const ClipBoardFormatHandle& WindowingDragDropDelegate::dragTypeHandle()
{
  static const ClipBoardFormatHandle handle("kelomark.dragtype");
  return handle;
}

uint32_t WindowingDragDropDelegate::startDataDrag(std::shared_ptr<DETAIL::DirectDataObject> data,
                                                  uint32_t allowedEffects, const tDragImage* image,
                                                  const Completion& completion)
{
  // Every other start call ends here, and the data object is moved on to startDrag.
  return startDrag(std::move(data), allowedEffects, image, completion);
}

uint32_t WindowingDragDropDelegate::startTextDrag(std::string_view utf8, uint32_t allowedEffects,
                                                  const tDragImage* image, const Completion& completion)
{
  auto data = std::make_shared<DETAIL::DirectDataObject>();
  TextClipBoardFormat text;
  text.setText(utf8);
  // If the text cannot be stored, no drag starts and the completion handler is not called.
  if (!data->setData(text))
    return DragEffect::NotAccepted;
  return startDataDrag(std::move(data), allowedEffects, image, completion);
}

uint32_t WindowingDragDropDelegate::startFileDrag(const std::vector<std::string>& paths, uint32_t allowedEffects,
                                                  const tDragImage* image, const Completion& completion)
{
  auto data = std::make_shared<DETAIL::DirectDataObject>();
  FileListClipBoardFormat list;
  list.setPaths(paths);
  // An empty path list is refused even though the format was already filled, so no drag is started
  // with zero files.
  if (paths.empty() || !data->setData(list))
    return DragEffect::NotAccepted;
  return startDataDrag(std::move(data), allowedEffects, image, completion);
}

uint32_t WindowingDragDropDelegate::startInternalDrag(std::string_view typeName, const tInternalDragObject& object,
                                                      uint32_t allowedEffects, const tDragImage* image,
                                                      const Completion& completion)
{
  // A null pointer or an empty type name is refused; a zero length is accepted.
  if (typeName.empty() || !object.pointer)
    return DragEffect::NotAccepted;
  auto data = std::make_shared<DETAIL::DirectDataObject>();
  InternalClipBoardFormat internal;
  internal.setObject(object.pointer, object.length);
  RawDataClipBoardFormat type(dragTypeHandle());
  // numberOf is used here, while getInternalObject uses lookup. Only starting a drag goes through
  // numberOf, which is the call that may give a new name its number.
  type.setBytes(typeBytes(DragTypeRegistry::numberOf(typeName)));
  // Both formats must be stored; if either fails, the drag does not start.
  if (!data->setData(internal) || !data->setData(type))
    return DragEffect::NotAccepted;
  // The object stays registered while `data` lives, that is until the drag has ended.
  return startDataDrag(std::move(data), allowedEffects, image, completion);
}

bool WindowingDragDropDelegate::isDragging() const
{
  return dragInProgress();
}

uint64_t WindowingDragDropDelegate::internalDragType(std::string_view typeName)
{
  return DragTypeRegistry::numberOf(typeName);
}

std::vector<uint32_t> WindowingDragDropDelegate::formatsOf(DragData& data)
{
  return data.formats();
}

bool WindowingDragDropDelegate::hasText(DragData& data)
{
  return data.hasFormat(TextClipBoardFormat::standardHandle().number());
}

bool WindowingDragDropDelegate::getText(DragData& data, std::string& utf8)
{
  TextClipBoardFormat text;
  // hasText is checked first so getData is tried only for a format the drag offers; on failure,
  // utf8 is left unchanged.
  if (!hasText(data) || !data.getData(text))
    return false;
  utf8 = text.text();
  return true;
}

bool WindowingDragDropDelegate::hasFiles(DragData& data)
{
  return data.hasFormat(FileListClipBoardFormat::standardHandle().number());
}

bool WindowingDragDropDelegate::getFiles(DragData& data, std::vector<std::string>& paths)
{
  FileListClipBoardFormat list;
  // Same order as getText: on failure, paths is left unchanged.
  if (!hasFiles(data) || !data.getData(list))
    return false;
  paths = list.paths();
  return true;
}

bool WindowingDragDropDelegate::hasInternalObject(DragData& data, std::string_view typeName)
{
  // Reuses the full read, so a drag whose type differs, or whose object can no longer be
  // recovered, counts as absent, not only a drag lacking the format.
  tInternalDragObject object;
  return getInternalObject(data, typeName, object);
}

bool WindowingDragDropDelegate::getInternalObject(DragData& data, std::string_view typeName,
                                                  tInternalDragObject& object)
{
  // Asking must not register a name that no drag of this process ever used.
  if (typeName.empty() || !data.hasFormat(InternalClipBoardFormat::standardHandle().number()))
    return false;
  const uint64_t type = typeOf(data);
  // A type of 0, meaning absent or malformed bytes, is rejected before comparing, so it never
  // matches even if lookup answers 0 for a name.
  if (type == 0 || type != DragTypeRegistry::lookup(typeName))
    return false;
  // Another process's token, or an object whose drag has ended, yields nothing here.
  InternalClipBoardFormat internal;
  // A null pointer from the format means no object could be recovered; in that case `object` is
  // left unchanged.
  if (!data.getData(internal) || !internal.pointer())
    return false;
  object = {internal.pointer(), internal.length()};
  return true;
}

void WindowingDragDropDelegate::addDragObserver(EventTarget* observer)
{
  // Qualified to reach the free function in Kelo::Facet; unqualified, it would call this member
  // again.
  Facet::addDragObserver(observer);
}

void WindowingDragDropDelegate::removeDragObserver(EventTarget* observer)
{
  Facet::removeDragObserver(observer);
}

} // namespace Kelo::Facet
