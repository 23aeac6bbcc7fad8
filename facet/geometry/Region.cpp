/*
 * Region keeps its list minimal by containment: a new rectangle is skipped when a piece already
 * covers it, and it replaces the pieces it covers. m_bounds grows with every add. Past kMaxRects
 * pieces the list collapses to the single bounding box, and later adds only widen it. intersect
 * rebuilds the region through add.
 */
#include "facet/geometry/Region.h"

#include <algorithm>

namespace Kelo::Facet {

namespace {
// Edges may coincide, so a rectangle covers itself and adding the same one twice stores it once.
bool covers(const Rect& outer, const Rect& inner)
{
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// Only the first operand is checked: add never passes an empty rectangle, and an empty bounding
// box means the region starts afresh.
Rect unite(const Rect& a, const Rect& b)
{
  if (a.isEmpty())
    return b;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
} // namespace

void Region::add(const Rect& rect)
{
  if (rect.isEmpty())
    return;
  m_bounds = unite(m_bounds, rect);
  // Once collapsed, the single piece is kept equal to the widened bounding box.
  if (m_listDropped) {
    m_rects.front() = m_bounds;
    return;
  }
  for (const Rect& existing : m_rects)
    if (covers(existing, rect))
      return;
  // Example: with pieces (0,0,10,10) and (20,0,30,10), adding (0,0,40,10) removes both and leaves
  // one piece.
  std::erase_if(m_rects, [&](const Rect& existing) { return covers(rect, existing); });
  m_rects.push_back(rect);
  // The 17th piece triggers the collapse.
  if (m_rects.size() > kMaxRects)
    dropList();
}

void Region::add(const Region& other)
{
  for (const Rect& rect : other.m_rects)
    add(rect);
}

void Region::addTranslated(const Region& other, int32_t dx, int32_t dy)
{
  for (const Rect& rect : other.m_rects)
    add(rect.translated(dx, dy));
}

void Region::intersect(const Rect& clip)
{
  Region trimmed;
  for (const Rect& rect : m_rects)
    trimmed.add(rect.intersected(clip));
  // A collapsed region stays collapsed after clipping, so hasList keeps reporting false.
  if (m_listDropped && !trimmed.isEmpty())
    trimmed.dropList();
  *this = std::move(trimmed);
}

void Region::clear()
{
  m_rects.clear();
  m_bounds = {};
  m_listDropped = false;
}

bool Region::intersects(const Rect& rect) const
{
  if (rect.isEmpty() || m_bounds.intersected(rect).isEmpty())
    return false;
  return std::any_of(m_rects.begin(), m_rects.end(),
                     [&](const Rect& piece) { return !piece.intersected(rect).isEmpty(); });
}

bool Region::contains(int32_t x, int32_t y) const
{
  return std::any_of(m_rects.begin(), m_rects.end(), [&](const Rect& piece) {
    return x >= piece.left && x < piece.right && y >= piece.top && y < piece.bottom;
  });
}

void Region::dropList()
{
  m_rects.assign(1, m_bounds);
  m_listDropped = true;
}

} // namespace Kelo::Facet
