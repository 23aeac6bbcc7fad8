#pragma once
// Text on the clipboard: UTF-16 units and a terminating zero unit, (length + 1) x 2 bytes.
// Reading stops at the first zero unit or at the end of the block.

#include "facet/clipboard/ClipBoardFormat.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Facet {

class TextClipBoardFormat : public ClipBoardFormat {
public:
  TextClipBoardFormat();

  void setText(std::string_view utf8);
  std::string text() const;
  const std::vector<uint16_t>& units() const { return m_units; }

  bool readFromMedium(const ClipBoardMedium& medium) override;
  bool writeToMedium(ClipBoardMedium& medium) const override;
  // Takes the text from a block of the medium layout.
  bool parse(const uint8_t* bytes, size_t count);
  // Writes byteSize() bytes of the medium layout.
  void fill(uint8_t* destination) const;
  size_t byteSize() const { return (m_units.size() + 1) * 2; }

  static const ClipBoardFormatHandle& standardHandle();

private:
  std::vector<uint16_t> m_units;
};

} // namespace Kelo::Facet
