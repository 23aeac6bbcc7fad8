#pragma once
// An object inside this process on the clipboard or in a drag: a pointer and a length, a 16-byte
// block. The block never leaves the process; what other programs see is a token that only this
// process can turn back into the object (InternalObjectRegistry).

#include "facet/clipboard/ClipBoardFormat.h"

namespace Kelo::Facet {

class InternalClipBoardFormat : public ClipBoardFormat {
public:
  InternalClipBoardFormat();

  void setObject(const void* pointer, uint64_t length);
  const void* pointer() const { return m_pointer; }
  uint64_t length() const { return m_length; }

  bool readFromMedium(const ClipBoardMedium& medium) override;
  bool writeToMedium(ClipBoardMedium& medium) const override;
  bool parse(const uint8_t* bytes, size_t count);
  void fill(uint8_t* destination) const;
  size_t byteSize() const { return 16; }

  static const ClipBoardFormatHandle& standardHandle();

private:
  const void* m_pointer = nullptr;
  uint64_t m_length = 0;
};

} // namespace Kelo::Facet
