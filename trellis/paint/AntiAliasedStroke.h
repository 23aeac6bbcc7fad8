#pragma once
// Anti-aliased straight strokes into a picture, for canvases drawn at scales other than 1.

#include "facet/picture/Picture.h"

#include <cstdint>

namespace Kelo::Trellis::DETAIL {

// Strokes the segment between two points (drawing coordinates of the picture, pixel corners at
// integers) `width` wide with butt caps and round joins; every covered pixel gets the colour with
// its alpha scaled by the coverage, through the picture's pixel rule. Nothing outside the
// picture's clip (or, without one, its bounds) changes.
void strokeSegment(Facet::Picture& picture, double x1, double y1, double x2, double y2, double width, uint32_t colour);

} // namespace Kelo::Trellis::DETAIL
