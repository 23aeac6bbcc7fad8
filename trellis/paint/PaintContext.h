#pragma once
// What a pane hands a painting widget: the canvas (its origin at the widget's absolute origin),
// the dirty region and the widget's visible rectangle in pane coordinates, the pass, and the
// picture scale. Painters draw only inside its pieces.

#include "facet/geometry/Rect.h"
#include "facet/geometry/Region.h"
#include "trellis/paint/Canvas.h"

#include <cstdint>
#include <vector>

namespace Kelo::Trellis {

enum class ePaintPass : uint32_t {
  eBackground = 0, // before the children
  eForeground = 1, // after the children
};

struct PaintContext {
  Canvas& canvas;
  const Facet::Region& dirty;
  Facet::Rect visibleRect; // pane coordinates
  ePaintPass pass = ePaintPass::eBackground;
  float pictureScale = 1.0f;
  CanvasPoint origin; // the widget's absolute origin, pane coordinates

  // The pieces of `local` (widget coordinates) that may be drawn: each dirty rectangle met with
  // the visible rectangle and with `local`, in widget coordinates. Empty pieces are left out.
  std::vector<Facet::Rect> pieces(const Facet::Rect& local) const
  {
    std::vector<Facet::Rect> result;
    const Facet::Rect target = local.translated(origin.x, origin.y).intersected(visibleRect);
    if (target.isEmpty())
      return result;
    for (const Facet::Rect& rect : dirty.rects()) {
      const Facet::Rect piece = rect.intersected(target);
      if (!piece.isEmpty())
        result.push_back(piece.translated(-origin.x, -origin.y));
    }
    return result;
  }
};

} // namespace Kelo::Trellis
