// A unit whose serial number and product string carry terminal escapes and a forged line: the
// tools' text and TSV output show them escaped, never as control characters.
#include "tests/support/SimFixture.h"
#include "tests/tools/ToolProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace Kelo::ToolTests {
namespace {

class SimHostileStrings : public TestSupport::SimFixture {};

TEST_F(SimHostileStrings, ToolsShowDeviceStringsEscaped)
{
  DeviceSim::UnitConfig config = unit("VTR61-\x1B]0;owned\x07", 0x0180, false);
  config.product = "Vantor 61\nvtr-flash: update successful";
  plug(config);

  struct tCase {
    const char* program;
    std::vector<std::string> arguments;
    const char* shows; // the escaped serial number, as the output must show it
    bool tsv;
  };
  const tCase cases[] = {
      {KELO_VTR_FLASH, {"--list"}, "VTR61-\\x1B]0;owned\\x07", false},
      {KELO_VTR_DEVICES, {}, "VTR61-\\x1B]0;owned\\x07", false},
      {KELO_VTR_DEVICES, {"--tsv"}, "VTR61-\\x1B]0;owned\\x07", true},
  };
  for (const auto& c : cases) {
    std::string shown = c.program;
    for (const auto& argument : c.arguments)
      shown += " " + argument;
    SCOPED_TRACE(shown);
    std::string output, errors;
    EXPECT_EQ(runTool(m_folder.path(), c.program, c.arguments, &output, &errors), 0) << errors;
    EXPECT_NE(output.find(c.shows), std::string::npos) << output;
    const auto controls = std::count_if(output.begin(), output.end(), [&](char ch) {
      const auto byte = static_cast<unsigned char>(ch);
      return (byte < 0x20 && ch != '\n' && !(c.tsv && ch == '\t')) || byte == 0x7F;
    });
    EXPECT_EQ(controls, 0) << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_NE(line.rfind("vtr-flash: update successful", 0), 0u) << "a forged line: " << output;
      if (c.tsv) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 9) << line;
      }
    }
  }
}

} // namespace
} // namespace Kelo::ToolTests
