/*
 * Keeps a picture's transparency, frame layout and fixed-border settings. Each setter stores its
 * value and then calls changed(). read and write turn all of them into one fixed 33-byte
 * little-endian record.
 */
#include "facet/picture/PictureProperties.h"

#include "orbis/Stream.h"

#include <array>
#include <cstring>

namespace Kelo::Facet {

namespace {

constexpr uint32_t kSerialVersion = 1;
// A 4-byte version, 1 byte of hasAlpha, then seven 32-bit fields: 33 bytes.
constexpr size_t kSerialSize = 4 + 1 + 7 * 4;

void putLittleEndian(uint8_t* out, uint32_t value)
{
  // Lowest byte first.
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getLittleEndian(const uint8_t* in)
{
  return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}

} // namespace

void PictureProperties::setHasAlpha(bool hasAlpha)
{
  m_hasAlpha = hasAlpha;
  changed();
}

void PictureProperties::setFramesSideBySide(bool sideBySide)
{
  m_frameLayout = sideBySide ? eFramesSideBySide : eFramesStacked;
  changed();
}

void PictureProperties::setFrameLayout(uint32_t layout)
{
  m_frameLayout = layout;
  changed();
}

void PictureProperties::setFrameCount(uint32_t count)
{
  m_frameCount = count;
  changed();
}

void PictureProperties::setFixedVertical(bool fixed)
{
  m_fixedFlags = fixed ? (m_fixedFlags | eFixedVertical) : (m_fixedFlags & ~uint32_t{eFixedVertical});
  changed();
}

void PictureProperties::setFixedHorizontal(bool fixed)
{
  m_fixedFlags = fixed ? (m_fixedFlags | eFixedHorizontal) : (m_fixedFlags & ~uint32_t{eFixedHorizontal});
  changed();
}

void PictureProperties::setFixedTop(int32_t pixels)
{
  m_fixedTop = pixels;
  changed();
}

void PictureProperties::setFixedBottom(int32_t pixels)
{
  m_fixedBottom = pixels;
  changed();
}

void PictureProperties::setFixedLeft(int32_t pixels)
{
  m_fixedLeft = pixels;
  changed();
}

void PictureProperties::setFixedRight(int32_t pixels)
{
  m_fixedRight = pixels;
  changed();
}

bool PictureProperties::read(Orbis::Stream& stream)
{
  std::array<uint8_t, kSerialSize> bytes{};
  // Without storage nothing is read and the call still succeeds.
  if (stream.storage() == nullptr)
    return true;
  const size_t got = stream.storage()->read(bytes.data(), bytes.size());
  // The version is not checked: there has only ever been one.
  if (got >= 5)
    m_hasAlpha = bytes[4] != 0;
  uint32_t* const fields[] = {&m_frameLayout, &m_frameCount, &m_fixedFlags};
  int32_t* const borders[] = {&m_fixedTop, &m_fixedBottom, &m_fixedLeft, &m_fixedRight};
  for (size_t i = 0; i < 7; ++i) {
    const size_t offset = 5 + 4 * i;
    if (got < offset + 4)
      break;
    const uint32_t value = getLittleEndian(bytes.data() + offset);
    if (i < 3)
      *fields[i] = value;
    else
      *borders[i - 3] = static_cast<int32_t>(value);
  }
  return true;
}

bool PictureProperties::write(Orbis::Stream& stream) const
{
  std::array<uint8_t, kSerialSize> bytes{};
  putLittleEndian(bytes.data(), kSerialVersion);
  // hasAlpha is written as 0 or 1; read counts any non-zero byte as true.
  bytes[4] = m_hasAlpha ? 1 : 0;
  const uint32_t values[] = {m_frameLayout,
                             m_frameCount,
                             m_fixedFlags,
                             static_cast<uint32_t>(m_fixedTop),
                             static_cast<uint32_t>(m_fixedBottom),
                             static_cast<uint32_t>(m_fixedLeft),
                             static_cast<uint32_t>(m_fixedRight)};
  for (size_t i = 0; i < 7; ++i)
    putLittleEndian(bytes.data() + 5 + 4 * i, values[i]);
  // False without storage or when fewer than all 33 bytes are written.
  return stream.storage() != nullptr && stream.storage()->write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace Kelo::Facet
