// Picture composition: frame selection, natural-size drawing and nine-slice tiling.
#include "facet/picture/Picture.h"
#include "facet/picture/PictureCombiner.h"

#include <algorithm>

namespace Kelo::Facet {

namespace {

// Composes `area` of the source with its top-left corner at drawing position (x, y), touching
// only pixels inside `bound` (drawing coordinates, inside the picture); the source offset moves
// with every clipped edge.
void composeBounded(Picture& target, int32_t x, int32_t y, const Picture& source, Rect area, const Rect& bound,
                    ePictureCombine combine, uint32_t dyeColour)
{
  // Clips the requested area to the source first, so that no pixel outside the source is read.
  const Rect sourceBounds{0, 0, static_cast<int32_t>(source.width()), static_cast<int32_t>(source.height())};
  const Rect inside = area.intersected(sourceBounds);
  if (inside.isEmpty())
    return;
  // Moves the drawing position by as much as was cut off the area: area.left = −3 clipped to 0
  // moves x right by 3.
  x += inside.left - area.left;
  y += inside.top - area.top;
  area = inside;
  // Places the clipped area in drawing coordinates and cuts it down to the bound.
  const Rect placed = Rect::fromSize(x, y, area.width(), area.height()).intersected(bound);
  if (placed.isEmpty())
    return;
  // The source area shifts by however far the placed rectangle's top-left moved when it was
  // clipped to the bound.
  const Rect sourceArea =
      Rect::fromSize(area.left + (placed.left - x), area.top + (placed.top - y), placed.width(), placed.height());
  // Adds the origin to turn drawing coordinates into pixel indices; the cast relies on bound lying
  // inside the picture, as effectiveClip does.
  const auto px = static_cast<uint32_t>(placed.left + target.originX());
  const auto py = static_cast<uint32_t>(placed.top + target.originY());
  switch (combine) {
  case ePictureCombine::eCopySource:
    // The combiner is a temporary that lives only for this call; only the dye operation gets a
    // data pointer, to this function's own parameter.
    PictureCombiner<PictureCombinerFunctors::CopySource>(target, nullptr).combine(px, py, source, sourceArea);
    break;
  case ePictureCombine::eBlendUsingAlpha:
    PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>(target, nullptr).combine(px, py, source, sourceArea);
    break;
  case ePictureCombine::eDyeUsingAlphaMask:
    PictureCombiner<PictureCombinerFunctors::DyeUsingAlphaMask>(target, &dyeColour).combine(px, py, source, sourceArea);
    break;
  }
}

} // namespace

void Picture::composeArea(int32_t x, int32_t y, const Picture& source, const Rect& area, ePictureCombine combine,
                          uint32_t dyeColour)
{
  // A picture without pixels on either side makes this a no-op.
  if (!hasPixels() || !source.hasPixels())
    return;
  composeBounded(*this, x, y, source, area, effectiveClip(), combine, dyeColour);
}

void Picture::drawPicture(const Rect& destination, const Picture& source, uint32_t frame, const Rect* clip,
                          ePictureCombine combine)
{
  // The dye colour 0 is ignored by the copy and blend operations.
  drawPictureWith(destination, source, frame, clip, combine, 0);
}

void Picture::drawDyedPicture(const Rect& destination, uint32_t colour, const Picture& mask, uint32_t frame,
                              const Rect* clip)
{
  // A fully transparent dye cannot change any pixel, so nothing is done at all.
  if ((colour >> 24) == 0)
    return;
  drawPictureWith(destination, mask, frame, clip, ePictureCombine::eDyeUsingAlphaMask, colour);
}

void Picture::drawPictureWith(const Rect& destination, const Picture& source, uint32_t frame, const Rect* clip,
                              ePictureCombine combine, uint32_t dyeColour)
{
  if (!hasPixels() || !source.hasPixels())
    return;
  // Clamps the frame to the last one; effectiveFrameCount is at least 1, so the subtraction cannot
  // wrap.
  frame = std::min(frame, source.effectiveFrameCount() - 1);
  const Rect area = source.frameRect(frame);

  // Without fixed borders the frame is drawn at its natural size at the destination's top-left;
  // the destination's size is not used and clip only narrows the drawing.
  if (source.fixedFlags() == 0) {
    ClipScope scope(*this, clip);
    composeArea(destination.left, destination.top, source, area, combine, dyeColour);
    return;
  }
  const auto sameSize = [&source](const Rect& r) {
    return r.width() == static_cast<int32_t>(source.width()) && r.height() == static_cast<int32_t>(source.height());
  };
  // A destination of the whole source picture's size, with a clip of that size if given, draws at
  // natural size, with no clip scope, at the clip's position if there is one.
  if (sameSize(destination) && (clip == nullptr || sameSize(*clip))) {
    const Rect& at = clip != nullptr ? *clip : destination;
    composeArea(at.left, at.top, source, area, combine, dyeColour);
    return;
  }
  // Otherwise the frame is stretched to the destination, clipped to clip or else to the
  // destination.
  ClipScope scope(*this, clip != nullptr ? clip : &destination);
  drawFrameNineSliced(destination, source, area, source.sliceMask(frame), combine, dyeColour);
}

void Picture::drawFrameNineSliced(const Rect& destination, const Picture& source, const Rect& frame, uint32_t mask,
                                  ePictureCombine combine, uint32_t dyeColour)
{
  // Borders count only on an axis whose flag is set.
  const bool horizontal = (source.fixedFlags() & eFixedHorizontal) != 0;
  const bool vertical = (source.fixedFlags() & eFixedVertical) != 0;
  // Negative borders make no sense; they count as none.
  const int32_t left = horizontal ? std::max(0, source.fixedLeft()) : 0;
  const int32_t right = horizontal ? std::max(0, source.fixedRight()) : 0;
  const int32_t top = vertical ? std::max(0, source.fixedTop()) : 0;
  const int32_t bottom = vertical ? std::max(0, source.fixedBottom()) : 0;
  // The middle must keep at least one pixel: a frame 10 wide with left 4 and right 6 draws
  // nothing.
  if (frame.width() - left - right < 1 || frame.height() - top - bottom < 1)
    return;

  // The four cut lines on each axis, in the source frame and in the destination.
  const int32_t sx[4] = {frame.left, frame.left + left, frame.right - right, frame.right};
  const int32_t sy[4] = {frame.top, frame.top + top, frame.bottom - bottom, frame.bottom};
  const int32_t dx[4] = {destination.left, destination.left + left, destination.right - right, destination.right};
  const int32_t dy[4] = {destination.top, destination.top + top, destination.bottom - bottom, destination.bottom};
  for (int gridRow = 0; gridRow < 3; ++gridRow) {
    for (int gridColumn = 0; gridColumn < 3; ++gridColumn) {
      // A set bit gridRow·3 + gridColumn skips that cell; the centre is bit 4.
      if ((mask & (1u << (gridRow * 3 + gridColumn))) != 0)
        continue;
      const Rect strip{sx[gridColumn], sy[gridRow], sx[gridColumn + 1], sy[gridRow + 1]};
      // Corners keep their size even when the destination is smaller than the borders.
      const int32_t areaLeft = dx[gridColumn];
      const int32_t areaTop = dy[gridRow];
      // Only the middle column and row stretch to the destination's inner edges; the outer cells
      // keep the strip's size.
      const int32_t areaRight = gridColumn == 1 ? dx[2] : areaLeft + strip.width();
      const int32_t areaBottom = gridRow == 1 ? dy[2] : areaTop + strip.height();
      tileArea(Rect{areaLeft, areaTop, areaRight, areaBottom}, source, strip, combine, dyeColour);
    }
  }
}

void Picture::tileArea(const Rect& area, const Picture& source, const Rect& strip, ePictureCombine combine,
                       uint32_t dyeColour)
{
  // An empty strip is rejected here, before the divisions below.
  if (strip.isEmpty() || area.isEmpty())
    return;
  const Rect bound = area.intersected(effectiveClip());
  if (bound.isEmpty())
    return;
  // Tiles wholly before the visible part are skipped, not walked.
  const int32_t firstX = area.left + (bound.left - area.left) / strip.width() * strip.width();
  // Example: area.left = 10, bound.left = 35, strip width 10 gives firstX = 10 + 25 / 10 · 10 =
  // 30.
  const int32_t firstY = area.top + (bound.top - area.top) / strip.height() * strip.height();
  // across is the width from the first tile to the visible right edge; if one tile covers it, only
  // a column of tiles is composed.
  const int32_t across = bound.right - firstX;
  if (across <= strip.width()) {
    for (int32_t y = firstY; y < bound.bottom; y += strip.height())
      composeBounded(*this, firstX, y, source, strip, bound, combine, dyeColour);
    return;
  }
  // Narrow strips repeated across a wide area would make many tiny compositions: repeat the
  // strip into one band as wide as the visible part first, then compose whole rows of it.
  const bool stripInside =
      strip.intersected({0, 0, static_cast<int32_t>(source.width()), static_cast<int32_t>(source.height())}) == strip;
  Picture band;
  // A strip reaching outside the source or a failed allocation falls back to composing tile by
  // tile.
  if (!stripInside || !band.allocate(static_cast<uint32_t>(across), static_cast<uint32_t>(strip.height()))) {
    for (int32_t y = firstY; y < bound.bottom; y += strip.height())
      for (int32_t x = firstX; x < bound.right; x += strip.width())
        composeBounded(*this, x, y, source, strip, bound, combine, dyeColour);
    return;
  }
  // Copies the source's properties so the combiner treats the band as it would the source; the
  // opaque-target flag is set separately.
  static_cast<PictureProperties&>(band) = static_cast<const PictureProperties&>(source);
  band.setOpaqueTarget(source.opaqueTarget());
  for (int32_t row = 0; row < strip.height(); ++row) {
    const uint32_t* from = source.row(static_cast<uint32_t>(strip.top + row)) + strip.left;
    uint32_t* to = band.row(static_cast<uint32_t>(row));
    // The last copy is cut short: across = 25 with a strip 10 wide copies 10, 10 and then 5
    // pixels.
    for (int32_t x = 0; x < across; x += strip.width())
      std::copy_n(from, std::min(strip.width(), across - x), to + x);
  }
  // One composition per row of tiles, using the whole band.
  const Rect whole{0, 0, across, strip.height()};
  for (int32_t y = firstY; y < bound.bottom; y += strip.height())
    composeBounded(*this, firstX, y, band, whole, bound, combine, dyeColour);
}

} // namespace Kelo::Facet
