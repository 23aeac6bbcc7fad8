#pragma once
// An area made of rectangles, with their bounding box: the damaged part of a window or widget
// tree. Adding a rectangle already covered by one in the list changes nothing, and rectangles the
// new one covers are dropped. A region that would grow past kMaxRects pieces gives up its list and
// keeps only the bounding box, so collecting damage never costs more than a fixed amount.

#include "facet/geometry/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelo::Facet {

class Region {
public:
  static constexpr size_t kMaxRects = 16;

  Region() = default;
  explicit Region(const Rect& rect) { add(rect); }

  // Empty rectangles are ignored.
  void add(const Rect& rect);
  void add(const Region& other);
  // Adds `other` moved by (dx, dy).
  void addTranslated(const Region& other, int32_t dx, int32_t dy);
  // Trims every rectangle to `clip`, dropping those left empty.
  void intersect(const Rect& clip);
  void clear();

  bool isEmpty() const { return m_rects.empty(); }
  // The smallest rectangle holding the whole region; (0, 0, 0, 0) when empty.
  const Rect& bounds() const { return m_bounds; }
  // False after the list was given up for the bounding box.
  bool hasList() const { return !m_listDropped; }
  // The pieces; only the bounding box when the region has no list.
  const std::vector<Rect>& rects() const { return m_rects; }
  bool intersects(const Rect& rect) const;
  bool contains(int32_t x, int32_t y) const;

  bool operator==(const Region&) const = default;

private:
  void dropList();

  std::vector<Rect> m_rects;
  Rect m_bounds;
  bool m_listDropped = false;
};

} // namespace Kelo::Facet
