#pragma once
// A list of paths on the clipboard or in a drop. The block: a 20-byte header (offset of the
// list 20, point (0, 0), not in the non-client area, wide names), then every name in UTF-16
// with its zero unit, then one more zero unit: 22 + sum(2 x length + 2) bytes. Reading also
// takes narrow (UTF-8) lists, and refuses headers that point outside the block.

#include "facet/clipboard/ClipBoardFormat.h"

#include <string>
#include <vector>

namespace Kelo::Facet {

class FileListClipBoardFormat : public ClipBoardFormat {
public:
  static constexpr size_t kHeaderSize = 20;
  // Lists longer than this are not read: nothing a user drags comes near it.
  static constexpr size_t kMaximumPaths = 100000;

  FileListClipBoardFormat();

  void setPaths(const std::vector<std::string>& utf8Paths);
  std::vector<std::string> paths() const;

  bool readFromMedium(const ClipBoardMedium& medium) override;
  bool writeToMedium(ClipBoardMedium& medium) const override;
  bool isFileList() const override { return true; }
  size_t byteSize() const;

  static const ClipBoardFormatHandle& standardHandle();

private:
  std::vector<std::u16string> m_paths;
};

} // namespace Kelo::Facet
