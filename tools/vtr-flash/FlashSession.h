#pragma once
// One run of vtr-flash, step by step as the updater's window does it: scan, identity and
// releases, switch to update mode, the worker's download with its progress, the result, then
// one-second rescans until the unit is back with the new release. Ctrl-C is honoured between
// steps and, during the transfer, at the next block boundary.

#include "app/VTRUpdaterUpgradeLogic.h"
#include "tools/vtr-flash/ExitCodes.h"
#include "tools/vtr-flash/FlashOptions.h"
#include "tools/vtr-flash/FlashReport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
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
  int enterUpdateMode();
  int sendFirmware();
  int awaitReboot();
  // After a failed download: one more scan; true when the unit is back in run-time mode with the
  // updater's release (said, and recorded in the report).
  bool cameBackUpdated();
  int end(eExitCode code, const char* outcome);
  int interrupted(const std::string& advice);
  void say(const std::string& text);
  double secondsSince(std::chrono::steady_clock::time_point start) const;

  const tFlashOptions& m_options;
  const InterruptSignal& m_interrupt;
  FILE* m_stream;
  VTRUpdaterUpgradeLogic m_logic;
  tFlashReport m_report;
  std::chrono::steady_clock::time_point m_started;
  // Set before the worker starts.
  std::chrono::steady_clock::time_point m_transferStarted;
  // Written by the worker's progress handler: bytes sent, and when they were reported
  // (nanoseconds after the transfer began), so rate and time left do not drift while the unit
  // is busy between reports.
  std::atomic<uint64_t> m_sent{0};
  std::atomic<int64_t> m_sentAtNs{0};
  std::atomic<bool> m_transferComplete{false};
  // The bound of the wait for the unit to restart, once the worker has begun it; -1 before.
  std::atomic<int64_t> m_restartWaitMs{-1};
};

} // namespace Kelo::Flash
