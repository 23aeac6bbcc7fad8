#pragma once
// What a picture says about itself beyond its pixels: transparency, animation frames and the
// borders that keep their size when it is stretched. Every setter stores and then calls changed.

#include <cstdint>
#include <tuple>

namespace Kelo::Orbis {
class Stream;
}

namespace Kelo::Facet {

class PictureProperties {
public:
  enum eFixedFlags : uint32_t { eFixedVertical = 1, eFixedHorizontal = 2 };
  enum eFrameLayout : uint32_t { eFramesStacked = 1, eFramesSideBySide = 2 };

  PictureProperties() = default;
  PictureProperties(const PictureProperties&) = default;
  PictureProperties& operator=(const PictureProperties&) = default;
  virtual ~PictureProperties() = default;

  virtual void setHasAlpha(bool hasAlpha);
  virtual void setFramesSideBySide(bool sideBySide);
  virtual void setFrameLayout(uint32_t layout);
  virtual void setFrameCount(uint32_t count);
  virtual void setFixedVertical(bool fixed);
  virtual void setFixedHorizontal(bool fixed);
  virtual void setFixedTop(int32_t pixels);
  virtual void setFixedBottom(int32_t pixels);
  virtual void setFixedLeft(int32_t pixels);
  virtual void setFixedRight(int32_t pixels);
  // Little-endian: version 1, hasAlpha (8 bits), then the seven 32-bit fields in member order.
  // read answers true even for a short stream; fields not read keep their values.
  virtual bool read(Orbis::Stream& stream);
  virtual bool write(Orbis::Stream& stream) const;
  virtual void changed() {}

  // Field by field, so that properties can key ordered caches of decoded pictures.
  bool operator==(const PictureProperties& other) const;
  bool operator<(const PictureProperties& other) const;

  bool hasAlpha() const { return m_hasAlpha; }
  uint32_t frameLayout() const { return m_frameLayout; }
  uint32_t frameCount() const { return m_frameCount; }
  // The frame count with 0 counted as 1.
  uint32_t effectiveFrameCount() const { return m_frameCount == 0 ? 1 : m_frameCount; }
  uint32_t fixedFlags() const { return m_fixedFlags; }
  int32_t fixedTop() const { return m_fixedTop; }
  int32_t fixedBottom() const { return m_fixedBottom; }
  int32_t fixedLeft() const { return m_fixedLeft; }
  int32_t fixedRight() const { return m_fixedRight; }

protected:
  auto fields() const
  {
    return std::tie(m_hasAlpha, m_frameLayout, m_frameCount, m_fixedFlags, m_fixedTop, m_fixedBottom, m_fixedLeft,
                    m_fixedRight);
  }

  bool m_hasAlpha = false;
  uint32_t m_frameLayout = eFramesStacked;
  uint32_t m_frameCount = 0;
  uint32_t m_fixedFlags = 0;
  int32_t m_fixedTop = 0;
  int32_t m_fixedBottom = 0;
  int32_t m_fixedLeft = 0;
  int32_t m_fixedRight = 0;
};

inline bool PictureProperties::operator==(const PictureProperties& other) const
{
  return fields() == other.fields();
}
inline bool PictureProperties::operator<(const PictureProperties& other) const
{
  return fields() < other.fields();
}

} // namespace Kelo::Facet
