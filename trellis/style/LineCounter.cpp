/*
 * Converts text positions to 1-based line numbers by counting the line breaks between the asked
 * position and the last one asked, moving the cached line up or down, so lookups close together
 * cost only the distance between them.
 */
#include "trellis/style/LineCounter.h"

namespace Kelo::Trellis {

LineCounter::LineCounter(const char* begin, const char* end) : m_begin(begin), m_end(end), m_cachedPosition(begin) {}

int LineCounter::countBreaks(const char* from, const char* to) const
{
  int breaks = 0;
  for (const char* p = from; p < to; ++p) {
    // The CR of a CR LF pair is not counted: its LF is.
    if (*p == '\n' || (*p == '\r' && (p + 1 == m_end || p[1] != '\n')))
      ++breaks;
  }
  return breaks;
}

int LineCounter::lineAt(const char* position)
{
  // Positions outside the text are clamped to its ends.
  if (position < m_begin) {
    position = m_begin;
  } else if (position > m_end) {
    position = m_end;
  }
  if (position >= m_cachedPosition) {
    m_cachedLine += countBreaks(m_cachedPosition, position);
  } else {
    m_cachedLine -= countBreaks(position, m_cachedPosition);
  }
  m_cachedPosition = position;
  return m_cachedLine;
}

} // namespace Kelo::Trellis
