/*
 * Carries a byte vector unchanged under whatever format handle it is built with. Reading copies
 * the whole medium, writing copies the bytes back, and neither step can fail.
 */
#pragma once
// Bytes under a registered name, carried as they are.

#include "facet/clipboard/ClipBoardFormat.h"

#include <string_view>

namespace Kelo::Facet {

class RawDataClipBoardFormat : public ClipBoardFormat {
public:
  explicit RawDataClipBoardFormat(const ClipBoardFormatHandle& handle) : ClipBoardFormat(handle) {}

  void setBytes(std::vector<uint8_t> bytes) { m_bytes = std::move(bytes); }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }

  // Any size is accepted, including an empty medium.
  bool readFromMedium(const ClipBoardMedium& medium) override
  {
    m_bytes = medium;
    return true;
  }
  bool writeToMedium(ClipBoardMedium& medium) const override
  {
    medium = m_bytes;
    return true;
  }

private:
  std::vector<uint8_t> m_bytes;
};

} // namespace Kelo::Facet
