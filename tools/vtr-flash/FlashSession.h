#pragma once
// One run of vtr-flash: the scan, the unit's identity and releases, and the decision whether to
// update happen here; the update itself is the window's own session (switch into update mode,
// transfer, the unit's restart), whose events this run turns into lines and the report. Ctrl-C
// (SIGTERM, SIGHUP) is honoured between steps and, during the session, within a quarter second
// of any wait; a unit checking a complete image is left to finish first.

#include "app/UpdateSession.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "tools/vtr-flash/ExitCodes.h"
#include "tools/vtr-flash/FlashOptions.h"
#include "tools/vtr-flash/FlashReport.h"
#include "tools/vtr-flash/ProgressDisplay.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Kelo::Flash {

class InterruptSignal;

class FlashSession {
public:
  // Steps and progress go to `stream`.
  FlashSession(const tFlashOptions& options, const InterruptSignal& interrupt, FILE* stream);

  // The exit code; report() says what happened.
  int run();
  const tFlashReport& report() const { return m_report; }

private:
  void warnOfSharedSerialNumber(const std::vector<tUnit>& units, const std::string& serial);
  int findUnit();
  // Runs the update session to its end; the exit code.
  int update();
  // One event of the session: -1 to go on, or the exit code it ends with.
  int onEvent(const tUpdateSessionEvent& event);
  int onEnded(const tUpdateSessionEvent& event);
  int end(eExitCode code, const char* outcome);
  int interrupted(const std::string& advice);
  void say(const std::string& text);
  double secondsSince(std::chrono::steady_clock::time_point start) const;

  const tFlashOptions& m_options;
  const InterruptSignal& m_interrupt;
  FILE* m_stream;
  VTRUpdaterUpgradeLogic m_logic;
  UpdateSession m_session{m_logic};
  tFlashReport m_report;
  ProgressDisplay m_progress;
  std::chrono::steady_clock::time_point m_started;
  // Set when the unit is in update mode and the transfer begins.
  std::chrono::steady_clock::time_point m_transferStarted;
  // The last progress the session reported, drawn every 200 ms at most.
  std::optional<tProgress> m_pendingProgress;
  bool m_restartWaitShown = false;
  bool m_sentShown = false;
  std::optional<int32_t> m_transferCode;
  std::string m_releaseBack;
};

} // namespace Kelo::Flash
