#pragma once
// What one vtr-flash run did, for --json: the unit, its releases before and after, the bytes
// sent, the time taken, the outcome and the updater's own result code.

#include "bridge2/DownloadFailure.h"
#include "tools/vtr-flash/UnitListing.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Kelo::Flash {

struct tFlashReport {
  // "updated", "up-to-date", "no-controller", "no-update-mode", "update-failed", "not-back",
  // "other-release", "other-product", "in-use" or "interrupted".
  std::string outcome;
  int exitCode = 0;
  std::optional<tUnit> unit;
  std::optional<std::string> releaseBefore;
  std::optional<std::string> releaseAfter;
  std::string payloadRelease;
  uint64_t payloadBytes = 0;
  uint64_t bytesSent = 0;
  double durationSeconds = 0;
  // The data phase: first block sent to last block acknowledged; the rate is bytes over it.
  std::optional<double> transferSeconds;
  // What the updater's worker wrote: 1 transferred, -1 not in update mode, -2 download failed,
  // -3 payload missing; none when no transfer was started or it was interrupted.
  std::optional<int> updaterCode;
  // Where and how the transfer failed, when it did.
  std::optional<Bridge2::tDownloadFailure> failure;
};

// True for the outcomes that leave the unit on the carried release: "updated", "up-to-date".
bool succeededOutcome(const std::string& outcome);

// The report as one object, written where the caller's JSON expects a value.
void writeReport(CliSupport::JsonWriter& json, const tFlashReport& report);
// One JSON object, without a line break.
std::string toJson(const tFlashReport& report);

} // namespace Kelo::Flash
