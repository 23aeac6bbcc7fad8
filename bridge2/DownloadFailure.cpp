/*
 * Turns a tDownloadFailure into text: a step name for machines, and for people one line joining
 * where the download ended with what went wrong. The cause is picked in a fixed order: busy past
 * the bound, then a driver error, then a status the unit reported, then its state alone.
 */
#include "bridge2/DownloadFailure.h"

#include "driver/ErrorCodes.h"

namespace Kelo::Bridge2 {

// Every step has a case; "unknown" covers a value outside the enum.
const char* downloadStepName(tDownloadFailure::eStep step)
{
  switch (step) {
  case tDownloadFailure::eNone: return "none";
  case tDownloadFailure::eStart: return "start";
  case tDownloadFailure::eSendBlock: return "send-block";
  case tDownloadFailure::eAwaitBlock: return "await-block";
  case tDownloadFailure::eEndOfImage: return "end-of-image";
  case tDownloadFailure::eManifestation: return "manifestation";
  }
  return "unknown";
}

namespace {

std::string where(const tDownloadFailure& failure)
{
  // The block numbers are printed as stored, so the first block reads "block 0".
  const std::string block = "block " + std::to_string(failure.block) + " of " + std::to_string(failure.blocks);
  switch (failure.step) {
  case tDownloadFailure::eStart: return "before the first block";
  case tDownloadFailure::eSendBlock: return "at " + block + " (sending it)";
  case tDownloadFailure::eAwaitBlock: return "at " + block + " (waiting for the unit to write it)";
  case tDownloadFailure::eEndOfImage:
    return "at the end of the image (after " + std::to_string(failure.blocks) + " blocks)";
  case tDownloadFailure::eManifestation: return "while the unit took the image and restarted";
  // Gives empty text; describeDownloadFailure returns before it gets here.
  case tDownloadFailure::eNone: break;
  }
  return {};
}

std::string what(const tDownloadFailure& failure)
{
  using Driver::Dfu::eStatus;
  // Takes precedence over any driver error or status recorded with it.
  if (failure.busyTooLong)
    return "the unit stayed busy longer than it announced";
  switch (failure.driverError) {
  // Only success goes on to the status tests; with error 258 the unit's last status is not
  // mentioned even when known.
  case Driver::kErrorSuccess: break;
  case Driver::kErrorWaitTimeout: return "the unit did not answer (driver error 258)";
  case Driver::kErrorDeviceNotConnected: return "the unit left the bus (driver error 1167)";
  case Driver::kErrorGenFailure: return "the unit refused the request (driver error 31)";
  default: return "the request failed (driver error " + std::to_string(failure.driverError) + ")";
  }
  if (failure.statusKnown && failure.status != eStatus::eOk)
    return std::string("the unit reported ") + Driver::Dfu::statusName(failure.status) + " in " +
           Driver::Dfu::stateName(failure.state);
  // Status eOk: only the state it was left in explains the failure.
  if (failure.statusKnown)
    return std::string("the unit was in ") + Driver::Dfu::stateName(failure.state);
  // No driver error and no status answer during this download.
  return "the unit could not be asked";
}

} // namespace

std::string describeDownloadFailure(const tDownloadFailure& failure)
{
  if (failure.step == tDownloadFailure::eNone)
    return {};
  return where(failure) + ": " + what(failure);
}

} // namespace Kelo::Bridge2
