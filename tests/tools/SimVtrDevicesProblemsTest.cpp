// vtr-devices names what keeps a controller from being used: a unit another program holds, a unit
// this user may not open, a sim bus folder open to others, and a unit in update mode that cannot
// take firmware. vtr-flash --list names the same reasons on standard error.
#include "tests/support/SimFixture.h"
#include "tests/tools/ToolProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace Kelo::ToolTests {
namespace {

class SimVtrDevicesProblems : public TestSupport::SimFixture {};

TEST_F(SimVtrDevicesProblems, EachProblemIsNamed)
{
  struct tCase {
    const char* problem;
    bool transferSizeZero; // the unit waits in update mode with wTransferSize 0
    bool heldHere;         // this process holds the unit while vtr-devices runs
    bool accessDenied;     // the user may not open the unit (a missing udev rule)
    bool busOpenToOthers;
    const char* output; // expected on standard output, or nothing
    const char* errors; // expected on standard error, or nothing
    const char* row;    // the unit's state in vtr-flash --list
  };
  // The advice after the colon fits the machine (rule installed or not); it has its own test.
  const tCase cases[] = {
      {"nothing wrong", false, false, false, false, nullptr, nullptr, "update available"},
      {"transfer size 0", true, false, false, false,
       "in update mode with a transfer size of 0: it cannot take firmware", nullptr, "update needed"},
      {"held by this process", false, true, false, false, nullptr, "but it is in use by another program",
       "in use by another program"},
      {"no permission", false, false, true, false, nullptr, "is connected at USB port 1-", "no permission: "},
      {"bus folder open to other users", false, false, false, true, nullptr, "is not used: ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    DeviceSim::UnitConfig config = unit("VTR61-0520", 0x0180, c.transferSizeZero);
    if (c.transferSizeZero)
      config.dfu.transferSize = 0;
    config.accessDenied = c.accessDenied;
    const size_t index = plug(config);
    std::unique_ptr<Driver::DeviceHandle> held;
    if (c.heldHere) {
      held = open(index);
      ASSERT_TRUE(held);
    }
    const auto folder = m_server->busFolder();
    if (c.busOpenToOthers)
      std::filesystem::permissions(folder, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                   std::filesystem::perm_options::add);
    std::string output, errors, listOutput, listErrors;
    EXPECT_EQ(runTool(m_folder.path(), KELO_VTR_DEVICES, {}, &output, &errors), 0) << errors;
    runTool(m_folder.path(), KELO_VTR_FLASH, {"--list"}, &listOutput, &listErrors);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    if (c.output) {
      EXPECT_NE(output.find(c.output), std::string::npos) << output;
    }
    // A unit that cannot be used is still listed, by its port, with the reason in its state.
    if (c.row) {
      EXPECT_NE(listOutput.find(" 1-"), std::string::npos) << listOutput;
      EXPECT_NE(listOutput.find(c.row), std::string::npos) << listOutput;
    } else {
      EXPECT_EQ(listOutput.find("VTR61-0520"), std::string::npos) << listOutput;
    }
    if (c.errors) {
      EXPECT_NE(errors.find(c.errors), std::string::npos) << errors;
      EXPECT_NE(listErrors.find(c.errors), std::string::npos) << listOutput << listErrors;
    } else {
      EXPECT_EQ(errors, "");
      EXPECT_EQ(listErrors, "");
    }
    held.reset();
    m_server->stop();
    std::string error;
    ASSERT_TRUE(m_server->start(error)) << error;
  }
}

} // namespace
} // namespace Kelo::ToolTests
