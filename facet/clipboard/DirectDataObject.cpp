/*
 * Holds one block per clipboard format number for a clipboard offer or a drag. Blocks of the
 * internal format carry an object's pointer and length. Such an object is added to
 * InternalObjectRegistry while the block is held, so the token sent to other programs can be
 * resolved back to it. Replacing a block or destroying the holder removes that registration again
 * through release.
 */
#include "facet/clipboard/DirectDataObject.h"

#include "facet/clipboard/InternalClipBoardFormat.h"
#include "facet/clipboard/InternalObjectRegistry.h"

namespace Kelo::Facet::DETAIL {

namespace {
bool isInternal(uint32_t format)
{
  return format == InternalClipBoardFormat::standardHandle().number();
}

std::optional<tInternalObject> internalObject(const ClipBoardMedium& medium)
{
  InternalClipBoardFormat format;
  if (!format.readFromMedium(medium))
    return std::nullopt;
  return tInternalObject{format.pointer(), format.length()};
}
} // namespace

DirectDataObject::~DirectDataObject()
{
  // Each stored format is passed to release, which ignores all but the internal one.
  for (const auto& entry : m_media)
    release(entry.first);
}

void DirectDataObject::release(uint32_t format)
{
  // Only internal blocks have a registration to undo.
  if (!isInternal(format))
    return;
  const auto found = m_media.find(format);
  if (found == m_media.end())
    return;
  // The block being dropped is parsed again to find which object it named.
  if (const auto object = internalObject(found->second))
    if (const auto id = InternalObjectRegistry::instance().idOf(*object))
      InternalObjectRegistry::instance().remove(*id);
}

bool DirectDataObject::setData(const ClipBoardFormat& format)
{
  ClipBoardMedium medium;
  if (!format.writeToMedium(medium))
    return false;
  setMedium(format.number(), std::move(medium));
  return true;
}

void DirectDataObject::setMedium(uint32_t format, ClipBoardMedium medium)
{
  if (isInternal(format)) {
    const auto object = internalObject(medium);
    // An internal block that does not parse is dropped, and any block already stored for the
    // format is kept.
    if (!object)
      return;
    // Registered before the old block is released, so that the same object stays on offer.
    InternalObjectRegistry::instance().add(*object);
  }
  release(format);
  m_media[format] = std::move(medium);
}

const ClipBoardMedium* DirectDataObject::getData(uint32_t format) const
{
  const auto found = m_media.find(format);
  // The pointer refers to the stored block itself, not to a copy.
  return found == m_media.end() ? nullptr : &found->second;
}

std::vector<uint32_t> DirectDataObject::formats() const
{
  std::vector<uint32_t> result;
  for (const auto& entry : m_media)
    result.push_back(entry.first);
  return result;
}

} // namespace Kelo::Facet::DETAIL
