// The bash completions as bash runs them: each file is sourced, a command line is set up the way
// bash hands it to the completion function, and the offered words are compared.
#include "tests/support/SimFixture.h"
#include "tests/tools/ToolProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sstream>

namespace Kelo::ToolTests {
namespace {

class SimCompletion : public TestSupport::SimFixture {
protected:
  // The words the completion function offers for `words`, completing the last one.
  std::vector<std::string> complete(const char* file, const char* function, const std::vector<std::string>& words)
  {
    std::string script = std::string("source '") + KELO_COMPLETION_DIR + "/" + file + "' && COMP_WORDS=(";
    for (const auto& word : words)
      script += "'" + word + "' ";
    script += ") && COMP_CWORD=" + std::to_string(words.size() - 1) + " && " + function +
              " && printf '%s\\n' \"${COMPREPLY[@]}\"";
    std::string output, errors;
    EXPECT_EQ(runTool(m_folder.path(), "/bin/bash", {"--norc", "-c", script}, &output, &errors), 0) << errors;
    std::vector<std::string> offered;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty())
        offered.push_back(line);
    return offered;
  }
};

using Words = std::vector<std::string>;

TEST_F(SimCompletion, OptionsAndClassesOfEachTool)
{
  EXPECT_EQ(complete("vtr-flash", "_vtr_flash", {"vtr-flash", "--s"}), Words{"--serial"});
  EXPECT_EQ(complete("vtr-flash", "_vtr_flash", {"vtr-flash", "--"}),
            (Words{"--serial", "--path", "--all", "--list", "--force", "--yes", "--json", "--help", "--version"}));
  EXPECT_EQ(complete("vtr-devices", "_vtr_devices", {"vtr-devices", "--class", "kelo"}),
            (Words{"kelodfu", "keloiap", "kelobd"}));
  EXPECT_EQ(complete("vtr-devices", "_vtr_devices", {"vtr-devices", "--j"}), Words{"--json"});
  EXPECT_EQ(complete("vtr-devices", "_vtr_devices", {"vtr-devices", "--watch", ""}), Words{});
  EXPECT_EQ(complete("vtr-updater", "_vtr_updater", {"vtr-updater", ""}), Words{});
  EXPECT_EQ(complete("vtr-updater", "_vtr_updater", {"vtr-updater", "--"}), (Words{"--help", "--version"}));
  EXPECT_EQ(complete("vtr-updater", "_vtr_updater", {"vtr-updater", "--help", "--"}), Words{});
}

TEST_F(SimCompletion, SerialNumbersAreThoseOfTheConnectedUnits)
{
  for (const char* serial : {"VTR61-0601", "VTR61-0602", "VTR88-0701"}) {
    DeviceSim::UnitConfig config;
    config.serial = serial;
    config.model = serial[3] == '6' ? 61 : 88;
    plug(config);
  }
  // bash hands over the command as typed; the completion runs it with --list.
  EXPECT_EQ(complete("vtr-flash", "_vtr_flash", {KELO_VTR_FLASH, "--serial", "VTR61"}),
            (Words{"VTR61-0601", "VTR61-0602"}));
  EXPECT_EQ(complete("vtr-flash", "_vtr_flash", {KELO_VTR_FLASH, "--serial", ""}).size(), 3u)
      << "the list's header row is no serial number";
  std::vector<std::string> ports;
  for (size_t unit = 0; unit < 3; ++unit)
    ports.push_back(m_server->unitStatus(unit).portPath);
  std::sort(ports.begin(), ports.end());
  auto offered = complete("vtr-flash", "_vtr_flash", {KELO_VTR_FLASH, "--path", ""});
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, ports);
}

} // namespace
} // namespace Kelo::ToolTests
