// vtr-devices --factory lists what USBDeviceFactory finds on a simulated bus.

#include "tests/bridge2/SimFixture.h"

#include <cstdio>
#include <string>

namespace Kelo::Bridge2Tests {
namespace {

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

} // namespace
} // namespace Kelo::Bridge2Tests
