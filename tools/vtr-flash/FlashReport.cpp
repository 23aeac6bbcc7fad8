#include "tools/vtr-flash/FlashReport.h"

namespace Kelo::Flash {

std::string toJson(const tFlashReport& report)
{
  CliSupport::JsonWriter json;
  json.beginObject();
  json.key("outcome").value(report.outcome);
  json.key("exit_code").value(report.exitCode);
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
  json.key("updater_code").value(report.updaterCode);
  json.endObject();
  return json.text();
}

} // namespace Kelo::Flash
