/*
 * Allocates a picture's pixel buffer, reports its frame geometry, and loads or scales pictures.
 * ensureBuffer owns the single allocation of prefix and pixels; allocate builds on it and resets
 * size, clip and origin. fill, flipVertically and scaled work on whatever buffer that left. load
 * tries the decoders in turn, rewinding the storage to the same starting position before each.
 */
#include "facet/picture/Picture.h"

#include "facet/picture/PictureDecoders.h"
#include "facet/picture/PixelRoutines.h"
#include "orbis/Stream.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace Kelo::Facet {

bool Picture::ensureBuffer(uint32_t width, uint32_t height, bool always)
{
  // width × height fits 64 bits, but × 4 and the prefix may not.
  const uint64_t pixelCount = uint64_t{width} * height;
  // With a 32-bit size_t, 40000 × 40000 = 1.6e9 pixels exceeds about 1.07e9 and fails; 30000 ×
  // 30000 fits.
  const bool representable = pixelCount <= (std::numeric_limits<size_t>::max() - kPrefixSize) / 4;
  const size_t required = representable ? kPrefixSize + static_cast<size_t>(pixelCount) * 4 : 0;
  // A large enough existing allocation is kept unless a new one is forced.
  if (representable && !always && m_allocation && required <= m_allocationSize)
    return true;
  // The old buffer goes first, so on failure the picture holds no allocation at all.
  m_allocation.reset();
  m_pixels = nullptr;
  m_allocationSize = 0;
  if (!representable)
    return false;
  m_allocation.reset(new (std::nothrow) uint8_t[required]);
  if (!m_allocation)
    return false;
  m_allocationSize = required;
  m_pixels = reinterpret_cast<uint32_t*>(m_allocation.get() + kPrefixSize);
  return true;
}

bool Picture::allocate(uint32_t width, uint32_t height, bool always)
{
  const bool allocated = ensureBuffer(width, height, always);
  // A failed allocation leaves a 0 × 0 picture, so the clip becomes empty too.
  m_width = allocated ? width : 0;
  m_height = allocated ? height : 0;
  m_clipped = false;
  m_originX = 0;
  m_originY = 0;
  m_clip = Rect{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
  return allocated;
}

uint32_t Picture::frameWidth() const
{
  // Frames lie side by side unless stacked; the count comes from effectiveFrameCount.
  return m_frameLayout == eFramesStacked ? m_width : m_width / effectiveFrameCount();
}

uint32_t Picture::frameHeight() const
{
  return m_frameLayout == eFramesStacked ? m_height / effectiveFrameCount() : m_height;
}

Rect Picture::frameRect(uint32_t frame) const
{
  const auto w = static_cast<int64_t>(frameWidth());
  const auto h = static_cast<int64_t>(frameHeight());
  // Computed in 64 bits; frame numbers past the count give rectangles beyond the picture.
  const int64_t x = m_frameLayout == eFramesStacked ? 0 : w * frame;
  const int64_t y = m_frameLayout == eFramesStacked ? h * frame : 0;
  return {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + w), static_cast<int32_t>(y + h)};
}

void Picture::fill(uint32_t pixel)
{
  if (m_pixels)
    DETAIL::fill32(m_pixels, size_t{m_width} * m_height, pixel);
}

void Picture::flipVertically()
{
  if (!m_pixels)
    return;
  // Swaps rows pairwise from both ends; the middle row of an odd height stays.
  for (uint32_t i = 0; i < m_height / 2; ++i)
    std::swap_ranges(row(i), row(i) + m_width, row(m_height - 1 - i));
}

std::shared_ptr<Picture> Picture::scaled(float factor, bool nearestNeighbour) const
{
  auto result = std::make_shared<Picture>();
  // Copies only the PictureProperties base; the new picture has no buffer yet.
  static_cast<PictureProperties&>(*result) = *this;
  // lround rounds halves away from zero: width 3 at factor 1.5 gives 4.5, so 5.
  auto scale = [factor](double value) { return std::lround(value * static_cast<double>(factor)); };
  result->m_fixedTop = static_cast<int32_t>(scale(m_fixedTop));
  result->m_fixedBottom = static_cast<int32_t>(scale(m_fixedBottom));
  result->m_fixedLeft = static_cast<int32_t>(scale(m_fixedLeft));
  result->m_fixedRight = static_cast<int32_t>(scale(m_fixedRight));
  const long width = scale(m_width);
  const long height = scale(m_height);
  // A zero, negative or NaN factor, or a size outside int32, returns the properties with no
  // pixels.
  if (!(factor > 0.0f) || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
    return result;
  if (!result->allocate(static_cast<uint32_t>(width), static_cast<uint32_t>(height)))
    return result;
  // A source without pixels yields a fully transparent picture of the scaled size.
  if (!hasPixels()) {
    result->fill(0);
    return result;
  }
  if (nearestNeighbour)
    DETAIL::resizeNearest(m_pixels, m_width, m_height, result->m_pixels, result->m_width, result->m_height);
  else
    DETAIL::resizeLinear(m_pixels, m_width, m_height, result->m_pixels, result->m_width, result->m_height);
  return result;
}

bool Picture::load(Orbis::Stream& stream, bool detectAlpha)
{
  Orbis::IStorage* storage = stream.storage();
  if (storage == nullptr)
    return false;
  const int64_t start = storage->tell();
  if (start < 0)
    return false;
  if (DETAIL::decodePng(*this, *storage, detectAlpha))
    return true;
  // A failed decoder may have read any amount, so the next one starts from the saved position.
  storage->seek(start, Orbis::IStorage::eBegin);
  if (DETAIL::decodeJpeg(*this, *storage, detectAlpha))
    return true;
  storage->seek(start, Orbis::IStorage::eBegin);
  return DETAIL::decodeTga(*this, *storage, detectAlpha);
}

} // namespace Kelo::Facet
