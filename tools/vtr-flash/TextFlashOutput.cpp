#include "tools/vtr-flash/TextFlashOutput.h"

#include "tools/vtr-flash/UnitListing.h"

#include <algorithm>
#include <string_view>

namespace Kelo::Flash {

namespace {
constexpr int kBarWidth = 24;
// A status line that wrapped would take two rows and break the redraw's count of them; the
// standard terminal's width is the safe limit.
constexpr size_t kStatusWidth = 79;
} // namespace

TextFlashOutput::TextFlashOutput(FILE* stream, bool terminal, bool several)
    : m_stream(stream), m_terminal(terminal), m_several(several)
{
}

TextFlashOutput::~TextFlashOutput()
{
  for (auto& [index, display] : m_displays)
    display->finish();
}

std::string TextFlashOutput::prefix(const tUnitTag& unit) const
{
  return m_several ? "vtr-flash: " + unitLabel(unit.serial, unit.portPath) + ": " : "vtr-flash: ";
}

void TextFlashOutput::step(const tUnitTag& unit, const tStep& step)
{
  std::lock_guard lock(m_mutex);
  if (!m_several) {
    // One unit's outcome is its last sentence already; the name is for scripts and status lines.
    if (std::string_view(step.event) == "ended")
      return;
    // A bar being drawn ends its line first, so the step starts a line of its own.
    if (auto found = m_displays.find(unit.index); found != m_displays.end())
      found->second->finish();
    std::fprintf(m_stream, "%s%s\n", prefix(unit).c_str(), step.message.c_str());
    std::fflush(m_stream);
    return;
  }
  eraseStatus();
  std::fprintf(m_stream, "%s%s\n", prefix(unit).c_str(), step.message.c_str());
  if (m_terminal)
    setStatus(unit, step.message);
  drawStatus();
}

void TextFlashOutput::progress(const tUnitTag& unit, const tProgress& progress)
{
  std::lock_guard lock(m_mutex);
  if (!m_several) {
    auto& display = m_displays[unit.index];
    if (!display)
      display = std::make_unique<ProgressDisplay>(m_stream, m_terminal);
    display->update(progress);
    return;
  }
  if (m_terminal) {
    eraseStatus();
    setStatus(unit, progressBarText(progress, kBarWidth));
    drawStatus();
    return;
  }
  const int tenths = progress.total == 0 ? 0 : int(progress.sent * 10 / progress.total);
  int& shown = m_tenthsShown[unit.index];
  if (tenths <= shown)
    return;
  shown = tenths;
  std::fprintf(m_stream, "%s%s\n", prefix(unit).c_str(), progressLineText(progress).c_str());
  std::fflush(m_stream);
}

void TextFlashOutput::note(const std::string& text)
{
  std::lock_guard lock(m_mutex);
  for (auto& [index, display] : m_displays)
    display->finish();
  std::fprintf(m_stream, "vtr-flash: %s\n", text.c_str());
  std::fflush(m_stream);
}

void TextFlashOutput::setStatus(const tUnitTag& unit, std::string text)
{
  std::string line = unitLabel(unit.serial, unit.portPath) + "  " + text;
  if (line.size() > kStatusWidth)
    line = line.substr(0, kStatusWidth - 3) + "...";
  const auto found =
      std::find_if(m_status.begin(), m_status.end(), [&unit](const auto& entry) { return entry.first == unit.index; });
  if (found == m_status.end())
    m_status.emplace_back(unit.index, line);
  else
    found->second = line;
}

void TextFlashOutput::eraseStatus()
{
  // Up to the first status line, then erase to the end of the screen.
  if (m_statusDrawn > 0)
    std::fprintf(m_stream, "\033[%dA\r\033[J", m_statusDrawn);
  m_statusDrawn = 0;
}

void TextFlashOutput::drawStatus()
{
  for (const auto& [index, line] : m_status)
    std::fprintf(m_stream, "%s\033[K\n", line.c_str());
  m_statusDrawn = int(m_status.size());
  std::fflush(m_stream);
}

} // namespace Kelo::Flash
