/*
 * Turns steps, progress and the final report into single-line JSON objects on one stream. Each
 * public method takes the mutex, opens an object through begin (version, type, time), adds its own
 * members, closes the object and hands it to emit, which writes it as one line. Progress lines are
 * thinned per unit index through m_lastProgress, and the report derives its succeeded and failed
 * counts from each unit's outcome.
 */
#include "tools/vtr-flash/JsonLineOutput.h"

#include <ctime>
#include <optional>

namespace Kelo::Flash {

namespace {
// Per unit, a progress line closer than this to the previous one is dropped unless the payload is
// complete.
constexpr auto kProgressPeriod = std::chrono::milliseconds(500);

// An empty serial or port is passed as an absent value rather than as empty text.
std::optional<std::string> unlessEmpty(const std::string& text)
{
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}
} // namespace

std::string JsonLineOutput::isoTime(std::chrono::system_clock::time_point time)
{
  // The milliseconds are split into whole seconds for gmtime_r and a remainder for the fraction,
  // e.g. 5,250 ms gives 5 s and ".250".
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = std::time_t(milliseconds / 1000);
  std::tm parts{};
  // The reentrant form fills this local struct; tm_year counts from 1900 and tm_mon from 0, hence
  // the adjustments below.
  gmtime_r(&seconds, &parts);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, int(milliseconds % 1000));
  return text;
}

void JsonLineOutput::begin(CliSupport::JsonWriter& json, const char* type) const
{
  json.beginObject();
  json.key("version").value(kSchemaVersion);
  json.key("type").value(type);
  // Taken under the output's lock, so the times of the lines rise in their order.
  json.key("time").value(isoTime(std::chrono::system_clock::now()));
}

void JsonLineOutput::writeUnit(CliSupport::JsonWriter& json, const tUnitTag& unit) const
{
  json.key("serial").value(unlessEmpty(unit.serial));
  json.key("port_path").value(unlessEmpty(unit.portPath));
}

void JsonLineOutput::emit(const CliSupport::JsonWriter& json)
{
  std::fprintf(m_stream, "%s\n", json.text().c_str());
  // Flushed after every line, so a script reading through a pipe gets each line at once rather
  // than when the buffer fills.
  std::fflush(m_stream);
}

void JsonLineOutput::step(const tUnitTag& unit, const tStep& step)
{
  // Held while the whole line is built and written, so lines from concurrently running units never
  // interleave.
  std::lock_guard lock(m_mutex);
  CliSupport::JsonWriter json;
  begin(json, "step");
  writeUnit(json, unit);
  json.key("event").value(step.event);
  json.key("message").value(step.message);
  // Optional members are written only when set, so a step line carries just the fields its event
  // has.
  if (step.release)
    json.key("release").value(*step.release);
  if (step.bytes)
    json.key("bytes").value(*step.bytes);
  if (step.seconds)
    json.key("seconds").value(*step.seconds);
  if (step.rate)
    json.key("rate_mb_s").value(*step.rate);
  if (step.transferSize)
    json.key("transfer_size").value(*step.transferSize);
  if (step.code)
    json.key("code").value(*step.code);
  if (step.outcome)
    json.key("outcome").value(*step.outcome);
  json.endObject();
  emit(json);
}

void JsonLineOutput::progress(const tUnitTag& unit, const tProgress& progress)
{
  std::lock_guard lock(m_mutex);
  const auto now = std::chrono::steady_clock::now();
  // A total of 0 never counts as complete.
  const bool whole = progress.total > 0 && progress.sent >= progress.total;
  auto last = m_lastProgress.find(unit.index);
  // The first line of a unit always passes, since nothing is stored for it yet. Example for one
  // unit: lines at 0 ms and 300 ms, so the second is dropped; at 600 ms it is written and becomes
  // the new reference.
  if (!whole && last != m_lastProgress.end() && now - last->second < kProgressPeriod)
    return;
  m_lastProgress[unit.index] = now;
  CliSupport::JsonWriter json;
  begin(json, "progress");
  writeUnit(json, unit);
  json.key("bytes_sent").value(progress.sent);
  json.key("bytes_total").value(progress.total);
  // Integer division rounds down, e.g. 383 of 1000 bytes gives 38; a total of 0 gives 0 instead of
  // dividing by zero.
  json.key("percent").value(progress.total == 0 ? 0 : int(progress.sent * 100 / progress.total));
  json.key("seconds").value(progress.seconds);
  json.key("rate_mb_s").value(megabytesPerSecond(progress.sent, progress.seconds));
  json.endObject();
  emit(json);
}

void JsonLineOutput::report(int exitCode, const char* outcome, const std::vector<tFlashReport>& reports)
{
  std::lock_guard lock(m_mutex);
  CliSupport::JsonWriter json;
  begin(json, "report");
  json.key("exit_code").value(exitCode);
  json.key("outcome").value(outcome);
  uint64_t succeeded = 0;
  for (const tFlashReport& report : reports)
    succeeded += succeededOutcome(report.outcome) ? 1 : 0;
  json.key("succeeded").value(succeeded);
  // Failed is the remainder, so succeeded plus failed always equals the number of reports.
  json.key("failed").value(uint64_t(reports.size()) - succeeded);
  json.key("units").beginArray();
  for (const tFlashReport& report : reports)
    writeReport(json, report);
  json.endArray();
  json.endObject();
  emit(json);
}

} // namespace Kelo::Flash
