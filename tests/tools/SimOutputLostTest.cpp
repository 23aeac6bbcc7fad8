// A tool whose standard output cannot be written (a full disk: /dev/full) says so and exits 74
// instead of 0 with its list or report gone.
#include "tests/support/SimFixture.h"
#include "tests/tools/ToolProcess.h"

#include <gtest/gtest.h>

namespace Kelo::ToolTests {
namespace {

class SimOutputLost : public TestSupport::SimFixture {};

TEST_F(SimOutputLost, EveryToolReportsAFullDiskWithItsOwnStatus)
{
  struct tCase {
    const char* program;
    std::vector<std::string> arguments;
    const char* name; // as the tool names itself on standard error
  };
  const tCase cases[] = {
      {KELO_VTR_FLASH, {"--list"}, "vtr-flash"}, {KELO_VTR_FLASH, {"--list", "--json"}, "vtr-flash"},
      {KELO_VTR_FLASH, {"--json"}, "vtr-flash"}, // the update itself runs; its report is what is lost
      {KELO_VTR_DEVICES, {}, "vtr-devices"},     {KELO_VTR_DEVICES, {"--json"}, "vtr-devices"},
  };
  DeviceSim::UnitConfig config = unit("VTR61-0701", 0x0180, false);
  config.dfu.pollTimeoutMs = 0;
  plug(config);
  for (const auto& c : cases) {
    std::string shown = c.name;
    for (const auto& argument : c.arguments)
      shown += " " + argument;
    SCOPED_TRACE(shown);
    ToolProcess tool(m_folder.path(), c.program, c.arguments, "/dev/full");
    ASSERT_TRUE(tool.started());
    EXPECT_EQ(tool.wait(), 74) << tool.standardError();
    // The cause is named when the last flush meets it; a tool that flushed along the way met it
    // earlier, where its number is gone.
    EXPECT_NE(tool.standardError().find(std::string(c.name) + ": cannot write to standard output"), std::string::npos)
        << tool.standardError();
  }
}

} // namespace
} // namespace Kelo::ToolTests
