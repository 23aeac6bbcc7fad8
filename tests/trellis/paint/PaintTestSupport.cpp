/*
 * Supplies the pixel tests with a style-resource source and a paint fixture, plus two generated
 * pictures. MemoryStyleResources caches one font per description and copies named pictures from
 * its table, giving each copy the properties the sheet asks for. PaintFixture ties a sheet built
 * on those resources to a pane and a canvas. setUp must run before paint or paintRegion, because
 * it loads the sheet and gives pane and canvas the same size. bevelSkin and roundMask build
 * pictures that tests put into the table by name.
 */
#include "tests/trellis/paint/PaintTestSupport.h"

#include "facet/text/Font.h"
#include "trellis/LazyPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Kelo::Trellis::Test {

std::shared_ptr<Facet::Font> MemoryStyleResources::findFont(const Facet::FontDescription& description)
{
  // operator[] inserts an empty entry for a new description, so the same map slot is both the
  // cache lookup and the place the created font is stored. A failed creation leaves the slot empty
  // and is tried again on the next call.
  auto& font = m_fonts[description];
  if (!font) {
    Facet::FontDescription fromResource = description;
    // A resource id of 0 is replaced by 1 before loading. The cache key stays the description as
    // asked, so asking with 0 and with 1 gives two cache entries.
    if (fromResource.resourceId == 0)
      fromResource.resourceId = 1;
    font = Facet::Font::createFromResource(fromResource);
  }
  return font;
}

std::shared_ptr<LazyPicture> MemoryStyleResources::createPictureReference(const std::string& name,
                                                                          const Facet::PictureProperties& properties)
{
  const auto found = pictures.find(name);
  // An unknown name still yields a picture reference, but its loader returns an empty pointer for
  // any scale.
  if (found == pictures.end())
    return std::make_shared<LazyPicture>([](float) { return LazyPicture::PicturePtr{}; });
  // The sheet's properties (frames, fixed borders) go onto a copy of the pixels.
  const Facet::Picture& source = *found->second;
  auto picture = std::make_shared<Facet::Picture>();
  picture->allocate(source.width(), source.height());
  // The pixel count is computed in size_t, so width times height is not done in 32-bit arithmetic.
  std::copy_n(source.pixels(), size_t{source.width()} * source.height(), picture->pixels());
  // Only the PictureProperties part of the copy is overwritten; the pixels copied above stay.
  static_cast<Facet::PictureProperties&>(*picture) = properties;
  // The assignment above replaced the copy's alpha flag with the sheet's. It is set again here so
  // that alpha in either the source or the properties keeps it on.
  picture->setHasAlpha(source.hasAlpha() || properties.hasAlpha());
  return LazyPicture::fromPicture(picture);
}

void PaintFixture::setUp(const char* sheetText, int32_t width, int32_t height, float scale)
{
  // EXPECT rather than ASSERT, so a sheet that fails to load still lets the sizing below run and
  // the test goes on.
  EXPECT_TRUE(sheet->loadString(sheetText));
  pane.setStyleSheet(sheet);
  pane.setSize(width, height);
  canvas.setScale(scale);
  canvas.setSize({width, height});
}

void PaintFixture::paint(bool whole, uint32_t background)
{
  // The update runs before any filling, and its result is the region the pane collected as dirty.
  Facet::Region dirty = pane.update();
  // A background of 0 skips the fill, so whatever the canvas held before shows through the
  // unpainted parts.
  if (background != 0)
    canvas.fill(background);
  // Clearing the region is how "whole" is asked for; the pane is expected to treat an empty region
  // as everything.
  if (whole)
    dirty.clear();
  pane.paint(canvas, dirty);
}

void PaintFixture::paintRegion(const Facet::Region& dirty)
{
  // The update still runs so that layout and state are current, but its dirty region is thrown
  // away in favour of the caller's.
  pane.update();
  pane.paint(canvas, dirty);
}

std::shared_ptr<Facet::Picture> bevelSkin(uint32_t frames)
{
  // Frame i uses hues[i % 4], so a skin with more than four frames repeats the colours.
  static const uint32_t hues[] = {0xFFD8E0F0, 0xFFF0D8A0, 0xFFA0E0B0, 0xFFE0A0D0};
  auto skin = std::make_shared<Facet::Picture>();
  skin->allocate(12, 12 * frames);
  for (uint32_t frame = 0; frame < frames; ++frame)
    for (uint32_t y = 0; y < 12; ++y)
      for (uint32_t x = 0; x < 12; ++x) {
        // edge is the distance to the nearest side of the 12 × 12 frame: 0 on the outer ring, up
        // to 5 in the centre. For example, x = 2 and y = 7 give min(2, 9) and min(7, 4), so edge
        // is 2.
        const uint32_t edge = std::min(std::min(x, 11 - x), std::min(y, 11 - y));
        uint32_t pixel = hues[frame % 4];
        if (edge == 0)
          pixel = 0xFF303850;
        else if (edge < 4)
          pixel -= edge * 0x00101010;
        // Frames are stacked vertically, so frame f occupies rows 12f to 12f + 11.
        skin->row(frame * 12 + y)[x] = pixel;
      }
  return skin;
}

std::shared_ptr<Facet::Picture> roundMask(uint32_t size)
{
  auto mask = std::make_shared<Facet::Picture>();
  mask->allocate(size, size);
  // For size 20 the centre is 9.5, so no pixel sits exactly on it.
  const double centre = (size - 1) / 2.0;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      // The distance is scaled by the centre, so 1.0 means one half-size away. Corners lie beyond
      // 1 and get alpha 0. Pixel (9, 9) of a 20 mask is about 0.074 away and gets alpha 236.
      const double distance = std::hypot(x - centre, y - centre) / centre;
      const auto alpha = static_cast<uint32_t>(255 * std::clamp(1.0 - distance, 0.0, 1.0));
      // Only the top byte carries the alpha; the low 24 bits stay zero.
      mask->row(y)[x] = alpha << 24;
    }
  mask->setHasAlpha(true);
  return mask;
}

} // namespace Kelo::Trellis::Test
