#pragma once
// A typed clipboard format: the content of one format and its conversion to and from the
// format's medium, the block of bytes that the clipboard and drag and drop carry in this process.
// The block layouts are those of the classic desktop media (UTF-16 text with a zero unit, the
// file-list block with its 20-byte header), so their sizes are known to every user.

#include "facet/clipboard/ClipBoardFormatHandle.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kelo::Facet {

using ClipBoardMedium = std::vector<uint8_t>;

class ClipBoardFormat {
public:
  explicit ClipBoardFormat(ClipBoardFormatHandle handle) : m_handle(std::move(handle)) {}
  virtual ~ClipBoardFormat() = default;

  // Replaces the content with the medium's; false when the block is not of this format.
  virtual bool readFromMedium(const ClipBoardMedium& medium) = 0;
  // Writes the content as a new block; false when it cannot be represented.
  virtual bool writeToMedium(ClipBoardMedium& medium) const = 0;
  // Whether the medium is a stream or a storage (never here), or a dropped file list.
  virtual bool isStreamMedium() const { return false; }
  virtual bool isStorageMedium() const { return false; }
  virtual bool isFileList() const { return false; }
  // Called after the content was handed to the clipboard; nothing by default.
  virtual void handedOver() const {}

  const ClipBoardFormatHandle& handle() const { return m_handle; }
  uint32_t number() const { return m_handle.number(); }

private:
  ClipBoardFormatHandle m_handle;
};

} // namespace Kelo::Facet
