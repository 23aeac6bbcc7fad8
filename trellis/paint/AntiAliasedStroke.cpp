/*
 * Turns a segment into a stroke outline with AGG and rasterises it with anti-aliasing inside the
 * picture's effective clip. Each covered pixel is then blended with the colour, its alpha scaled
 * by that pixel's coverage.
 */
#include "trellis/paint/AntiAliasedStroke.h"

#include <agg_basics.h>
#include <agg_conv_stroke.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

#include <algorithm>

namespace Kelo::Trellis::DETAIL {

void strokeSegment(Facet::Picture& picture, double x1, double y1, double x2, double y2, double width, uint32_t colour)
{
  const uint32_t alpha = colour >> 24;
  // There is nothing to draw without pixels, with a transparent colour, or with a non-positive
  // width.
  if (!picture.hasPixels() || alpha == 0 || width <= 0.0)
    return;
  const Facet::Rect clip = picture.effectiveClip();
  if (clip.isEmpty())
    return;

  agg::path_storage path;
  path.move_to(x1, y1);
  path.line_to(x2, y2);
  agg::conv_stroke<agg::path_storage> stroke(path);
  stroke.width(width);
  stroke.line_cap(agg::butt_cap);
  stroke.line_join(agg::round_join);
  stroke.inner_join(agg::inner_round);
  stroke.inner_miter_limit(1.01);
  stroke.approximation_scale(1.0);

  agg::rasterizer_scanline_aa<> rasterizer;
  // Coverage goes straight to alpha: an identity table.
  rasterizer.gamma(agg::gamma_linear(0.0, 1.0));
  rasterizer.clip_box(clip.left, clip.top, clip.right, clip.bottom);
  rasterizer.add_path(stroke);
  // rewind_scanlines is false when the path covered no cell.
  if (!rasterizer.rewind_scanlines())
    return;

  agg::scanline_u8 scanline;
  // The scanline's buffers are sized for the rasteriser's horizontal extent.
  scanline.reset(rasterizer.min_x(), rasterizer.max_x());
  const uint32_t rgb = colour & 0x00FFFFFFu;
  while (rasterizer.sweep_scanline(scanline)) {
    const int y = scanline.y();
    if (y < clip.top || y >= clip.bottom)
      continue;
    auto span = scanline.begin();
    for (unsigned remaining = scanline.num_spans(); remaining > 0; --remaining, ++span) {
      // Clipping the polygon leaves coverage on the clip's edge pixels only; the span limits make
      // sure nothing lands beyond them.
      const int from = std::max<int>(span->x, clip.left);
      const int to = std::min<int>(span->x + span->len, clip.right);
      for (int x = from; x < to; ++x) {
        const uint32_t coverage = span->covers[x - span->x];
        // Coverage from 0 to 255 scales alpha with rounding. Alpha 200 at coverage 128 gives
        // (25600 + 127) / 255 = 100, and full coverage keeps alpha unchanged. Pixels left at 0 are
        // skipped.
        const uint32_t scaledAlpha = (alpha * coverage + 127) / 255;
        if (scaledAlpha != 0)
          picture.blendPixel(x, y, (scaledAlpha << 24) | rgb);
      }
    }
  }
}

} // namespace Kelo::Trellis::DETAIL
