// vtr-devices --factory lists what USBDeviceFactory finds on a simulated bus.

#include "tests/support/SimFixture.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Kelo::Bridge2Tests {
namespace {

using namespace TestSupport;
std::string run(const std::string& command)
{
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe))
    output += buffer;
  pclose(pipe);
  return output;
}

using SimTool = SimFixture;

TEST_F(SimTool, FactoryListingShowsEachInterfaceWithItsIdentity)
{
  DeviceSim::UnitConfig config;
  config.serial = "VTR88-0003";
  config.model = 88;
  const size_t unit = plug(config);
  const std::string output = run(std::string(KELO_DEVICES) + " --factory --class kelodfu");
  EXPECT_NE(output.find("+ kelodfu-guid-magic   ce1a:4c60  release 1.8.0  serial \"VTR88-0003\"  " + pathOf(unit)),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("hid-guid-magic"), std::string::npos) << "only the class asked for";
}

TEST_F(SimTool, FactoryWatchReportsAUnitThatArrives)
{
  DeviceSim::UnitConfig first;
  first.serial = "VTR61-0001";
  plug(first);
  // The shell tells its process id, then becomes the tool, which watches until it is told to stop
  // (or for ten seconds, so that a missing arrival fails the test instead of hanging it).
  FILE* pipe =
      popen(("echo $$; exec " + std::string(KELO_DEVICES) + " --factory --class kelodfu --watch 10").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512];
  ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
  const pid_t tool = static_cast<pid_t>(std::atol(line));
  ASSERT_GT(tool, 0);
  // The listing comes after the watch is set up, so a unit plugged after its first line is news.
  ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
  EXPECT_NE(std::string(line).find("VTR61-0001"), std::string::npos) << line;
  DeviceSim::UnitConfig second;
  second.serial = "VTR61-0002";
  const size_t unit = plug(second);
  const char* arrived = fgets(line, sizeof line, pipe);
  kill(tool, SIGTERM);
  pclose(pipe);
  ASSERT_NE(arrived, nullptr);
  EXPECT_NE(std::string(line).find("serial \"VTR61-0002\"  " + pathOf(unit)), std::string::npos) << line;
}

} // namespace
} // namespace Kelo::Bridge2Tests
