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
#include "tools/vtr-flash/FlashOutput.h"
#include "tools/vtr-flash/FlashReport.h"
#include "tools/vtr-flash/ProgressDisplay.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kelo::Flash {

class InterruptSignal;

// The unit one session updates: by serial number, by port, by both, or (both empty) the one the
// scan reports last.
struct tFlashTarget {
  std::string serial;
  std::string portPath;
};

class FlashSession {
public:
  // Steps and progress go to `output`, tagged with `index`.
  FlashSession(const tFlashOptions& options, tFlashTarget target, size_t index, const InterruptSignal& interrupt,
               IFlashOutput& output);
  // One unit as the options name it (the first --serial and --path), its steps as text to
  // `stream`.
  FlashSession(const tFlashOptions& options, const InterruptSignal& interrupt, FILE* stream);
  ~FlashSession();

  // The exit code; report() says what happened.
  int run();
  const tFlashReport& report() const { return m_report; }

private:
  FlashSession(const tFlashOptions& options, const InterruptSignal& interrupt, FILE* stream,
               std::unique_ptr<IFlashOutput> output);
  FlashSession(const tFlashOptions& options, tFlashTarget target, size_t index, const InterruptSignal& interrupt,
               std::unique_ptr<IFlashOutput> ownOutput, IFlashOutput* output);
  void warnOfSharedSerialNumber(const std::vector<tUnit>& units, const std::string& serial);
  int findUnit();
  // Runs the update session to its end; the exit code.
  int update();
  // One event of the session: -1 to go on, or the exit code it ends with.
  int onEvent(const tUpdateSessionEvent& event);
  int onEnded(const tUpdateSessionEvent& event);
  int end(eExitCode code, const char* outcome);
  int interrupted(const std::string& advice);
  void say(const char* event, const std::string& text);
  void say(tStep step);
  double secondsSince(std::chrono::steady_clock::time_point start) const;

  const tFlashOptions& m_options;
  const tFlashTarget m_target;
  const InterruptSignal& m_interrupt;
  std::unique_ptr<IFlashOutput> m_ownOutput; // the text output of the one-unit constructor
  IFlashOutput& m_output;
  tUnitTag m_tag;
  VTRUpdaterUpgradeLogic m_logic;
  UpdateSession m_session{m_logic};
  tFlashReport m_report;
  std::chrono::steady_clock::time_point m_started;
  // The last progress the session reported, drawn every 200 ms at most.
  std::optional<tProgress> m_pendingProgress;
  bool m_restartWaitShown = false;
  bool m_sentShown = false;
  std::optional<int32_t> m_transferCode;
  std::string m_releaseBack;
};

} // namespace Kelo::Flash
