// vtr-devices --json against simulated units: one JSON array, a device per unit with its
// identity, mode and interfaces.
#include "tests/support/SimFixture.h"
#include "tests/tools/ToolProcess.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace Kelo::ToolTests {
namespace {

namespace pt = boost::property_tree;

class SimVtrDevicesJson : public TestSupport::SimFixture {};

// Two units are plugged in: one running its firmware, and one of model 49 that starts in update
// mode. The second one's serial holds quotes, which must survive JSON escaping and come back as
// the same map key.
TEST_F(SimVtrDevicesJson, EveryUnitWithItsIdentityModeAndInterfaces)
{
  DeviceSim::UnitConfig runTime;
  runTime.serial = "VTR61-0501";
  runTime.release = 0x0180;
  plug(runTime);
  DeviceSim::UnitConfig waiting;
  waiting.model = 49;
  waiting.serial = "VTR49-0502 \"quoted\"";
  waiting.release = 0x0181;
  waiting.startInDfuMode = true;
  plug(waiting);

  std::string output, errors;
  // The output must parse as JSON. property_tree reads the top-level array as children with empty
  // names, so the loop below keys each device by its "serial" field instead.
  ASSERT_EQ(runTool(m_folder.path(), KELO_VTR_DEVICES, {"--json"}, &output, &errors), 0) << errors;
  pt::ptree devices;
  std::istringstream stream(output);
  ASSERT_NO_THROW(pt::read_json(stream, devices)) << output;

  struct tSeen {
    std::string productId, release, mode, product, portPath;
    std::set<std::string> classes;
  };
  std::map<std::string, tSeen> seen;
  for (const auto& [name, device] : devices) {
    EXPECT_EQ(device.get<std::string>("vendor_id"), "ce1a");
    EXPECT_EQ(device.get<std::string>("transport"), "sim");
    // get throws when a field is absent, and the exception fails the test.
    tSeen entry{device.get<std::string>("product_id"), device.get<std::string>("release"),
                device.get<std::string>("mode"),       device.get<std::string>("product"),
                device.get<std::string>("port_path"),  {}};
    for (const auto& [index, interface] : device.get_child("interfaces")) {
      entry.classes.insert(interface.get<std::string>("class"));
      EXPECT_EQ(interface.get<std::string>("path").rfind("\\\\?\\usb#vid_ce1a", 0), 0u);
    }
    seen[device.get<std::string>("serial")] = entry;
  }
  // seen is keyed by serial, so a size of 2 means two distinct serials. If an expected serial were
  // missing, operator[] below would insert an empty entry, and the checks on it would fail.
  ASSERT_EQ(seen.size(), 2u) << output;
  const tSeen& first = seen["VTR61-0501"];
  EXPECT_EQ(first.productId, "4c50");
  EXPECT_EQ(first.release, "1.8.0");
  EXPECT_EQ(first.mode, "run-time");
  EXPECT_EQ(first.product, "Vantor 61");
  EXPECT_TRUE(first.classes.contains("kelodfu"));
  const tSeen& second = seen["VTR49-0502 \"quoted\""];
  EXPECT_EQ(second.productId, "4c42");
  EXPECT_EQ(second.mode, "update-mode");
  EXPECT_TRUE(second.classes.contains("kelodfu"));
  // Each unit on a port of its own, as the simulator plugged them in.
  EXPECT_EQ(first.portPath, m_server->unitStatus(0).portPath);
  EXPECT_EQ(second.portPath, m_server->unitStatus(1).portPath);
  EXPECT_NE(first.portPath, second.portPath);
}

// No unit is plugged in here, so the list is just "[]" and a newline. Combining --json with --tsv,
// --factory or --watch must be refused with exit status 64.
TEST_F(SimVtrDevicesJson, JsonIsOneListAndRefusesTheWatchingOptions)
{
  std::string output;
  ASSERT_EQ(runTool(m_folder.path(), KELO_VTR_DEVICES, {"--json"}, &output), 0);
  EXPECT_EQ(output, "[]\n");
  for (const char* other : {"--tsv", "--factory"})
    EXPECT_EQ(runTool(m_folder.path(), KELO_VTR_DEVICES, {"--json", other}), 64) << other;
  EXPECT_EQ(runTool(m_folder.path(), KELO_VTR_DEVICES, {"--json", "--watch", "1"}), 64);
}

} // namespace
} // namespace Kelo::ToolTests
