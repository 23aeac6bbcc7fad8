#pragma once
// --json: one JSON object a line on standard output, for scripts that follow a run as it goes.
// Every line has "version" (the schema's, kSchemaVersion), "type" and "time" (ISO 8601, UTC, in
// milliseconds); step and progress lines name their unit by "serial" and "port_path". Progress
// comes at most twice a second per unit, and always at 100 %. The run ends with one "report"
// line. The manual page documents every member.

#include "tools/cli-support/JsonWriter.h"
#include "tools/vtr-flash/FlashOutput.h"
#include "tools/vtr-flash/FlashReport.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace Kelo::Flash {

class JsonLineOutput : public IFlashOutput {
public:
  static constexpr int kSchemaVersion = 1;

  explicit JsonLineOutput(FILE* stream) : m_stream(stream) {}

  void step(const tUnitTag& unit, const tStep& step) override;
  void progress(const tUnitTag& unit, const tProgress& progress) override;
  // The last line: the run's exit code and outcome, and each unit's report.
  void report(int exitCode, const char* outcome, const std::vector<tFlashReport>& reports);

  // "2024-05-01T12:34:56.789Z"
  static std::string isoTime(std::chrono::system_clock::time_point time);

private:
  // Opens a line's object with the members every line has.
  void begin(CliSupport::JsonWriter& json, const char* type) const;
  void writeUnit(CliSupport::JsonWriter& json, const tUnitTag& unit) const;
  void emit(const CliSupport::JsonWriter& json);

  FILE* const m_stream;
  std::mutex m_mutex;
  std::map<size_t, std::chrono::steady_clock::time_point> m_lastProgress; // by unit index
};

} // namespace Kelo::Flash
