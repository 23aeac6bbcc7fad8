#pragma once
// The steps and progress as text. One unit: "vtr-flash: <step>" lines, and on a terminal the bar
// redrawn in place, elsewhere a line at each tenth (ProgressDisplay). Several units: each line
// names its unit, and on a terminal the bottom lines hold one status line per unit, redrawn in
// place below the steps as they come.

#include "tools/vtr-flash/FlashOutput.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kelo::Flash {

class TextFlashOutput : public IFlashOutput {
public:
  // `several`: more than one unit reports here, so lines name their unit.
  TextFlashOutput(FILE* stream, bool terminal, bool several);
  ~TextFlashOutput() override;

  void step(const tUnitTag& unit, const tStep& step) override;
  void progress(const tUnitTag& unit, const tProgress& progress) override;
  // A line of the run's own (the summary), below the status lines.
  void note(const std::string& text);

private:
  std::string prefix(const tUnitTag& unit) const;
  // The status lines of several units on a terminal.
  void setStatus(const tUnitTag& unit, std::string text);
  void eraseStatus();
  void drawStatus();

  FILE* const m_stream;
  const bool m_terminal;
  const bool m_several;
  std::mutex m_mutex;
  std::map<size_t, std::unique_ptr<ProgressDisplay>> m_displays; // by unit index, without several units
  std::map<size_t, int> m_tenthsShown;                           // plain lines of several units
  std::vector<std::pair<size_t, std::string>> m_status;          // by first appearance
  int m_statusDrawn = 0;                                         // lines on screen now
};

} // namespace Kelo::Flash
