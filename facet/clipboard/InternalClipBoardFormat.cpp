/*
 * Packs a pointer and a length into a 16-byte block and back. Bytes 0–7 hold the address as a
 * 64-bit integer and bytes 8–15 hold the length, both in host byte order through memcpy. parse
 * rejects blocks shorter than 16 bytes, and fill expects byteSize() writable bytes.
 */
#include "facet/clipboard/InternalClipBoardFormat.h"

#include <cstring>

namespace Kelo::Facet {

const ClipBoardFormatHandle& InternalClipBoardFormat::standardHandle()
{
  static const ClipBoardFormatHandle handle("kelomark.internal");
  return handle;
}

InternalClipBoardFormat::InternalClipBoardFormat() : ClipBoardFormat(standardHandle()) {}

void InternalClipBoardFormat::setObject(const void* pointer, uint64_t length)
{
  m_pointer = pointer;
  m_length = length;
}

bool InternalClipBoardFormat::parse(const uint8_t* bytes, size_t count)
{
  if (count < byteSize())
    return false;
  uint64_t address = 0;
  std::memcpy(&address, bytes, 8);
  std::memcpy(&m_length, bytes + 8, 8);
  m_pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(address));
  return true;
}

void InternalClipBoardFormat::fill(uint8_t* destination) const
{
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m_pointer));
  std::memcpy(destination, &address, 8);
  std::memcpy(destination + 8, &m_length, 8);
}

bool InternalClipBoardFormat::readFromMedium(const ClipBoardMedium& medium)
{
  return parse(medium.data(), medium.size());
}

bool InternalClipBoardFormat::writeToMedium(ClipBoardMedium& medium) const
{
  // Sizing the medium to byteSize() first is what lets fill's fixed 16-byte write fit.
  medium.assign(byteSize(), 0);
  fill(medium.data());
  return true;
}

} // namespace Kelo::Facet
