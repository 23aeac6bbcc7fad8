/*
 * Serialises a tFlashReport as one JSON object through CliSupport::JsonWriter, with its members in
 * a fixed order. An absent unit, transfer rate or failure is written as null rather than left out.
 * toJson wraps writeReport to produce a standalone object. succeededOutcome is the single test of
 * success that the run uses when it counts units.
 */
#include "tools/vtr-flash/FlashReport.h"

#include "tools/vtr-flash/FlashOutput.h"

namespace Kelo::Flash {

bool succeededOutcome(const std::string& outcome)
{
  // Every other outcome counts as a failure, including "interrupted".
  return outcome == "updated" || outcome == "up-to-date";
}

std::string toJson(const tFlashReport& report)
{
  CliSupport::JsonWriter json;
  writeReport(json, report);
  return json.text();
}

void writeReport(CliSupport::JsonWriter& json, const tFlashReport& report)
{
  json.beginObject();
  json.key("outcome").value(report.outcome);
  json.key("exit_code").value(report.exitCode);
  // The key is always written; its value is either the unit's members or null.
  json.key("unit");
  if (report.unit) {
    json.beginObject();
    writeUnitMembers(json, *report.unit);
    json.endObject();
  } else {
    json.null();
  }
  json.key("release_before").value(report.releaseBefore);
  json.key("release_after").value(report.releaseAfter);
  json.key("payload_release").value(report.payloadRelease);
  json.key("payload_bytes").value(report.payloadBytes);
  json.key("bytes_sent").value(report.bytesSent);
  json.key("duration_seconds").value(report.durationSeconds);
  json.key("transfer_seconds").value(report.transferSeconds);
  json.key("transfer_rate_mb_s");
  // The rate uses bytes actually sent, not the payload size, and needs a positive transfer time.
  // For example, 4,000,000 bytes over 2.0 s gives 2.0 MB/s. With no time or zero time, the rate is
  // null.
  if (report.transferSeconds && *report.transferSeconds > 0)
    json.value(megabytesPerSecond(report.bytesSent, *report.transferSeconds));
  else
    json.null();
  json.key("updater_code").value(report.updaterCode);
  json.key("failure");
  if (report.failure) {
    const Bridge2::tDownloadFailure& failure = *report.failure;
    json.beginObject();
    // Step, DFU names and text come from the failure's own fields, through the bridge and driver
    // name functions.
    json.key("step").value(Bridge2::downloadStepName(failure.step));
    json.key("block").value(uint64_t(failure.block));
    json.key("blocks").value(uint64_t(failure.blocks));
    json.key("driver_error").value(uint64_t(failure.driverError));
    json.key("busy_too_long").value(failure.busyTooLong);
    // The DFU status and state names are still computed, but they are written as null unless
    // statusKnown says the unit reported them.
    const auto known = [&](const char* name) {
      return failure.statusKnown ? std::optional<std::string>(name) : std::nullopt;
    };
    json.key("dfu_status").value(known(Driver::Dfu::statusName(failure.status)));
    json.key("dfu_state").value(known(Driver::Dfu::stateName(failure.state)));
    json.key("text").value(Bridge2::describeDownloadFailure(failure));
    json.endObject();
  } else {
    json.null();
  }
  json.endObject();
}

} // namespace Kelo::Flash
