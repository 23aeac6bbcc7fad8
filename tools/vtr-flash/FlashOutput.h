#pragma once
// Where a vtr-flash run reports, unit by unit: each step (a sentence for people, a name and figures
// for scripts) and the transfer's progress. Sessions of several units report from their own
// threads, so every implementation is thread-safe.

#include "tools/vtr-flash/ProgressDisplay.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kelo::Flash {

// The unit a report is about: `index` stays the same for one session from start to end, while
// serial number and port are known from the moment the unit was found (before that: what the
// command line named).
struct tUnitTag {
  size_t index = 0;
  std::string serial;
  std::string portPath;
};

struct tStep {
  const char* event = ""; // the step's name for scripts ("found", "switching", ...)
  std::string message{};  // the sentence a person reads
  // Figures some steps carry; in JSON, members of their own.
  std::optional<std::string> release{};
  std::optional<uint64_t> bytes{};
  std::optional<double> seconds{};
  std::optional<double> rate{}; // MB/s over the data phase
  std::optional<int> transferSize{};
  std::optional<int> code{};
  std::optional<std::string> outcome{};
};

class IFlashOutput {
public:
  virtual ~IFlashOutput() = default;
  virtual void step(const tUnitTag& unit, const tStep& step) = 0;
  // How far the unit's transfer is; called at most every 200 ms per unit, and once with
  // sent == total when the last block was acknowledged.
  virtual void progress(const tUnitTag& unit, const tProgress& progress) = 0;
};

// Hands everything to several outputs (the text and the JSON lines); null entries are skipped.
class FanOutput : public IFlashOutput {
public:
  explicit FanOutput(std::vector<IFlashOutput*> outputs) : m_outputs(std::move(outputs)) {}
  void step(const tUnitTag& unit, const tStep& step) override
  {
    for (IFlashOutput* output : m_outputs)
      if (output)
        output->step(unit, step);
  }
  void progress(const tUnitTag& unit, const tProgress& progress) override
  {
    for (IFlashOutput* output : m_outputs)
      if (output)
        output->progress(unit, progress);
  }

private:
  std::vector<IFlashOutput*> m_outputs;
};

// Megabytes per second, the one way the transfer rate is worked out.
inline double megabytesPerSecond(uint64_t bytes, double seconds)
{
  return seconds > 0 ? double(bytes) / 1e6 / seconds : 0.0;
}

} // namespace Kelo::Flash
