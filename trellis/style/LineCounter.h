#pragma once
// True 1-based line numbers of positions in a text. The grammar backs up and reads text again
// (lookaheads, retried alternatives), so lines are derived from positions instead of being
// counted as line breaks are matched: no line break is ever counted twice.

#include <cstddef>

namespace Kelo::Trellis {

class LineCounter {
public:
  LineCounter(const char* begin, const char* end);

  // The line of the character at `position` (begin <= position <= end). A line break is
  // CR LF, LF or a lone CR; a position between the CR and LF of a pair is still on the first line.
  int lineAt(const char* position);

private:
  int countBreaks(const char* from, const char* to) const;

  const char* m_begin;
  const char* m_end;
  // Positions asked for move mostly forward in small steps; remember the last answer.
  const char* m_cachedPosition;
  int m_cachedLine = 1;
};

} // namespace Kelo::Trellis
