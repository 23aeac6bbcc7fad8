// The shipped udev rule covers every product id of the family in both modes, and only the
// maker's devices, through the uaccess tag rather than a mode open to every user.

#include "driver/VendorIds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace Kelo::DriverTests {
namespace {

using namespace Driver;

TEST(UdevRule, GrantsTheSeatUserEveryVantorInBothModes)
{
  std::ifstream file(KELO_UDEV_RULE);
  ASSERT_TRUE(file) << KELO_UDEV_RULE;
  std::set<uint16_t> granted;
  std::string vendorLine;
  const std::string productStart = R"rule(ATTR{idProduct}==")rule";
  const std::string productEnd = R"rule(", TAG+="uaccess")rule";
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    EXPECT_EQ(line.find("MODE"), std::string::npos) << line;
    EXPECT_EQ(line.find("GROUP"), std::string::npos) << line;
    if (line.find("idVendor") != std::string::npos)
      vendorLine = line;
    // ATTR{idProduct}=="<four lower-case hex digits>", TAG+="uaccess"
    if (line.size() == productStart.size() + 4 + productEnd.size() && line.starts_with(productStart) &&
        line.ends_with(productEnd)) {
      const std::string id = line.substr(productStart.size(), 4);
      if (id.find_first_not_of("0123456789abcdef") == std::string::npos)
        granted.insert(static_cast<uint16_t>(std::stoul(id, nullptr, 16)));
    }
  }
  char vendor[8];
  std::snprintf(vendor, sizeof vendor, "%04x", kVendorId);
  EXPECT_EQ(vendorLine, std::string(R"rule(ATTR{idVendor}!=")rule") + vendor + R"rule(", GOTO="kelo_vantor_end")rule");

  std::set<uint16_t> expected;
  for (int keys : {49, 61, 88}) {
    const auto runTime = modelProductId(keys);
    ASSERT_TRUE(runTime) << keys;
    expected.insert(*runTime);
    expected.insert(dfuModeProductId(*runTime));
  }
  EXPECT_EQ(granted, expected);
}

} // namespace
} // namespace Kelo::DriverTests
