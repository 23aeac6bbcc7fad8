/*
 * Holds text as UTF-16 units and converts to and from UTF-8 in setText and text. It moves the text
 * through a little-endian block that ends in one zero unit. writeToMedium sizes the block with
 * byteSize before fill writes into it, and readFromMedium goes through parse, which always reports
 * success.
 */
#include "facet/clipboard/TextClipBoardFormat.h"

#include "orbis/Utf.h"

#include <cstring>

namespace Kelo::Facet {

const ClipBoardFormatHandle& TextClipBoardFormat::standardHandle()
{
  static const ClipBoardFormatHandle handle("kelomark.unicodetext");
  return handle;
}

TextClipBoardFormat::TextClipBoardFormat() : ClipBoardFormat(standardHandle()) {}

void TextClipBoardFormat::setText(std::string_view utf8)
{
  m_units = Orbis::utf8ToUtf16(utf8);
}

std::string TextClipBoardFormat::text() const
{
  return Orbis::utf16ToUtf8(m_units);
}

bool TextClipBoardFormat::parse(const uint8_t* bytes, size_t count)
{
  m_units.clear();
  // A trailing odd byte is not a unit.
  for (size_t i = 0; i + 1 < count; i += 2) {
    // Low byte first, so the bytes 41 00 give the unit 0x0041.
    const auto unit = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0)
      break;
    m_units.push_back(unit);
  }
  return true;
}

void TextClipBoardFormat::fill(uint8_t* destination) const
{
  for (size_t i = 0; i < m_units.size(); ++i) {
    destination[2 * i] = static_cast<uint8_t>(m_units[i] & 0xFF);
    destination[2 * i + 1] = static_cast<uint8_t>(m_units[i] >> 8);
  }
  // The terminator takes the last two of byteSize() bytes; text of 3 units fills 8 bytes.
  destination[2 * m_units.size()] = 0;
  destination[2 * m_units.size() + 1] = 0;
}

bool TextClipBoardFormat::readFromMedium(const ClipBoardMedium& medium)
{
  return parse(medium.data(), medium.size());
}

bool TextClipBoardFormat::writeToMedium(ClipBoardMedium& medium) const
{
  medium.assign(byteSize(), 0);
  fill(medium.data());
  return true;
}

} // namespace Kelo::Facet
