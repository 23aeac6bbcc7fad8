// vtr-flash: updates a Vantor controller from the command line, step by step as the updater's
// window does, for people who look after many units and script the update. The exit codes are in
// ExitCodes.h, the README and the manual page.
#include "app/RevisionText.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "orbis/MessageBox.h"
#include "tools/cli-support/DeviceAccessProblem.h"
#include "tools/cli-support/StandardOutput.h"
#include "tools/vtr-flash/ExitCodes.h"
#include "tools/vtr-flash/FlashOptions.h"
#include "tools/vtr-flash/FlashRun.h"
#include "tools/vtr-flash/FlashSession.h"
#include "tools/vtr-flash/InterruptSignal.h"
#include "tools/vtr-flash/JsonLineOutput.h"
#include "tools/vtr-flash/TerminalQuestion.h"
#include "tools/vtr-flash/TextFlashOutput.h"
#include "tools/vtr-flash/UnitListing.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Kelo;
using namespace Kelo::Flash;

namespace {

int listUnits(bool json)
{
  // Units this user cannot use now are listed too, each with its reason.
  const auto units = listFamilyUnits(true);
  const bool anyUsable =
      std::any_of(units.begin(), units.end(), [](const tUnit& unit) { return unit.unusable.empty(); });
  if (json) {
    CliSupport::JsonWriter writer;
    writeUnits(writer, units);
    std::printf("%s\n", writer.text().c_str());
  } else if (units.empty()) {
    std::printf("no controller found\n");
  } else {
    printUnits(stdout, units);
  }
  // A refused bus folder, a unit this user may not open or one another program holds: the whole
  // advice (standard error, so a JSON list stays one array).
  if (const std::string problem = CliSupport::deviceAccessProblem(); !problem.empty())
    std::fprintf(stderr, "vtr-flash: %s\n", problem.c_str());
  return anyUsable ? eExitUpdated : eExitNoController;
}

int run(int argc, char** argv)
{
  tFlashOptions options;
  std::string error;
  if (!parseFlashOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "vtr-flash: %s\n%s", error.c_str(), usageText().c_str());
    return eExitUsage;
  }
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
    return eExitUpdated;
  }
  if (options.version) {
    std::printf("vtr-flash %s (carries firmware %s)\n", KELO_PROJECT_VERSION,
                revisionText(VTRUpdaterUpgradeLogic::updaterFirmwareRevision).c_str());
    return eExitUpdated;
  }
  if (options.list)
    return listUnits(options.json);

  // With --json, standard output holds the JSON lines alone; the steps go to standard error.
  FILE* steps = options.json ? stderr : stdout;
  InterruptSignal interrupt;
  TerminalQuestion question(steps, options.yes, interrupt);
  // Sessions of several units may ask at once: one question at a time on the terminal.
  std::mutex asking;
  Orbis::setMessageBoxPresenter([&question, &asking](const Orbis::tMessageBoxRequest& request) {
    std::lock_guard lock(asking);
    return question.ask(request);
  });

  const bool several = options.all || options.serials.size() + options.portPaths.size() > 1;
  TextFlashOutput text(steps, ::isatty(::fileno(steps)) == 1, several);
  std::optional<JsonLineOutput> json;
  if (options.json)
    json.emplace(stdout);
  FanOutput output({&text, json ? &*json : nullptr});

  int code = 0;
  {
    FlashRun run(options, interrupt, output);
    code = run.run();
    for (const std::string& line : run.summary())
      text.note(line);
    if (json)
      json->report(code, run.outcome().c_str(), run.reports());
  }
  Orbis::setMessageBoxPresenter(nullptr);
  return code;
}

} // namespace

int main(int argc, char** argv)
{
  const int code = run(argc, argv);
  static_assert(eExitOutputFailed == CliSupport::kExitOutputFailed);
  return CliSupport::closeStandardOutput("vtr-flash") ? code : eExitOutputFailed;
}
