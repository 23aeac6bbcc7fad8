/*
 * Formats transfer progress as a bar or as a sentence and picks between them. percent, rateText
 * and timeLeftText are shared by both formats. ProgressDisplay::update redraws the bar on a
 * terminal, or prints a line only when a new tenth is reached; finish closes the bar's line.
 */
#include "tools/vtr-flash/ProgressDisplay.h"

#include <algorithm>
#include <cmath>

namespace Kelo::Flash {

namespace {
constexpr double kMegabyte = 1e6;

int percent(const tProgress& progress)
{
  // Rounds down, so 99.9 % still shows 99 until every byte is sent.
  return progress.total == 0 ? 0 : int(progress.sent * 100 / progress.total);
}

std::string rateText(const tProgress& progress)
{
  if (progress.sent == 0 || progress.seconds <= 0)
    return "-- MB/s";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB/s", double(progress.sent) / kMegabyte / progress.seconds);
  return text;
}

std::string timeLeftText(const tProgress& progress)
{
  // The sent > total guard keeps the unsigned subtraction below from wrapping.
  if (progress.sent == 0 || progress.seconds <= 0 || progress.sent > progress.total)
    return "--:-- left";
  // Extrapolates the average so far: 100 MB sent in 10 s of 400 MB gives 300 × 10 / 100 = 30 s,
  // shown as "0:30 left".
  const double left = double(progress.total - progress.sent) * progress.seconds / double(progress.sent);
  const long seconds = std::lround(left);
  char text[32];
  // From one hour on, hours are added: 3725 s gives "1:02:05 left".
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld left", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld left", seconds / 60, seconds % 60);
  return text;
}
} // namespace

std::string progressBarText(const tProgress& progress, int width)
{
  // Sent is clamped to total, so the bar never exceeds `width`; width 30 with 45 of 100 gives 13
  // '#' and 17 '.'.
  const int filled =
      progress.total == 0 ? 0 : int(uint64_t(width) * std::min(progress.sent, progress.total) / progress.total);
  std::string text = "[" + std::string(size_t(filled), '#') + std::string(size_t(width - filled), '.') + "]";
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, " %3d%%", percent(progress));
  return text + numbers + "  " + rateText(progress) + "  " + timeLeftText(progress);
}

std::string progressLineText(const tProgress& progress)
{
  char text[96];
  std::snprintf(text, sizeof text, "sent %.1f of %.1f MB (%d%%), ", double(progress.sent) / kMegabyte,
                double(progress.total) / kMegabyte, percent(progress));
  return text + rateText(progress) + ", " + timeLeftText(progress);
}

void ProgressDisplay::update(const tProgress& progress)
{
  if (m_terminal) {
    // Carriage return and erase to the end of the line: the bar is redrawn in place.
    std::fprintf(m_stream, "\r%s\033[K", progressBarText(progress, 30).c_str());
    std::fflush(m_stream);
    m_drawn = true;
    return;
  }
  // 25 of 100 gives 2. Because m_tenthsShown starts at 0, no line is printed at 0 %, and a jump
  // from 1 to 4 prints one line.
  const int tenths = progress.total == 0 ? 0 : int(progress.sent * 10 / progress.total);
  if (tenths <= m_tenthsShown)
    return;
  m_tenthsShown = tenths;
  std::fprintf(m_stream, "vtr-flash: %s\n", progressLineText(progress).c_str());
  std::fflush(m_stream);
}

void ProgressDisplay::finish()
{
  // A newline is written only if a bar was drawn; clearing m_drawn makes a second finish print
  // nothing.
  if (m_terminal && m_drawn) {
    std::fputc('\n', m_stream);
    std::fflush(m_stream);
  }
  m_drawn = false;
}

} // namespace Kelo::Flash
