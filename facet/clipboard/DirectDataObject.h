#pragma once
// The data of one clipboard offer or drag: blocks by format number. Held through a shared
// pointer by whoever offers it; when the last holder lets go, every block is released, which
// withdraws an internal object from the registry.

#include "facet/clipboard/ClipBoardFormat.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Kelo::Facet::DETAIL {

class DirectDataObject {
public:
  DirectDataObject() = default;
  ~DirectDataObject();
  DirectDataObject(const DirectDataObject&) = delete;
  DirectDataObject& operator=(const DirectDataObject&) = delete;

  // Stores the format's block, replacing one of the same format; false when it cannot be written.
  bool setData(const ClipBoardFormat& format);
  void setMedium(uint32_t format, ClipBoardMedium medium);
  // The block of the format, or null.
  const ClipBoardMedium* getData(uint32_t format) const;
  std::vector<uint32_t> formats() const;

private:
  void release(uint32_t format);

  std::map<uint32_t, ClipBoardMedium> m_media;
};

} // namespace Kelo::Facet::DETAIL
