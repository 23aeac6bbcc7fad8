// vtr-flash --all --json over a bench of twenty simulated units, as a repair bench runs it: every
// JSON line is checked against the schema the manual page documents, and each unit's outcome
// against what the simulator saw. A fault on one unit must fail that unit alone.
#include "tests/support/SimFixture.h"
#include "tests/tools/ToolProcess.h"
#include "tools/vtr-device-sim/UnitConfig.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace Kelo::ToolTests {
namespace {

namespace pt = boost::property_tree;

constexpr size_t kUnits = 20;

// The members each type of line must have (the manual page's schema, version 1).
const std::map<std::string, std::vector<std::string>> kSchema = {
    {"step", {"version", "type", "time", "serial", "port_path", "event", "message"}},
    {"progress",
     {"version", "type", "time", "serial", "port_path", "bytes_sent", "bytes_total", "percent", "seconds",
      "rate_mb_s"}},
    {"report", {"version", "type", "time", "exit_code", "outcome", "succeeded", "failed", "units"}},
};

struct tBenchCase {
  const char* name;
  std::optional<size_t> faulty; // the unit with a fault in its transfer
  int exitCode;
  const char* outcome;
};

class SimVtrFlashManyUnits : public TestSupport::SimFixture, public ::testing::WithParamInterface<tBenchCase> {
protected:
  static int64_t millisecondsOfDay(const std::string& time)
  {
    return std::stoll(time.substr(11, 2)) * 3600000 + std::stoll(time.substr(14, 2)) * 60000 +
           std::stoll(time.substr(17, 2)) * 1000 + std::stoll(time.substr(20, 3));
  }
  static std::string serialOf(size_t unit) { return fmt::format("VTR61-{:04}", 1100 + unit); }
};

TEST_P(SimVtrFlashManyUnits, AllUpdatesEveryUnitAndReportsInLinesOfTheSchema)
{
  const tBenchCase& c = GetParam();
  for (size_t i = 0; i < kUnits; ++i) {
    std::vector<std::string> options{"--model",   "61",    "--serial",       serialOf(i),
                                     "--release", "1.8.0", "--poll-timeout", "10"};
    if (c.faulty == i)
      options.insert(options.end(), {"--fault", "error-at-block=100"});
    DeviceSim::UnitConfig config;
    std::string error;
    ASSERT_TRUE(DeviceSim::parseUnit(options, config, error)) << error;
    plug(config);
  }

  std::string output, errors;
  const int code = runTool(m_folder.path(), KELO_VTR_FLASH, {"--all", "--json"}, &output, &errors);
  EXPECT_EQ(code, c.exitCode) << errors;

  // Every line: one object of a known type with the schema's members, its time in ISO 8601 and
  // never earlier than the line before.
  const std::regex isoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  std::istringstream lines(output);
  std::string previousTime;
  std::map<std::string, int64_t> lastProgressMs; // by serial
  std::set<std::string> portsSeen;
  pt::ptree report;
  size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    SCOPED_TRACE(line);
    pt::ptree object;
    std::istringstream stream(line);
    ASSERT_NO_THROW(pt::read_json(stream, object));
    const auto type = object.get<std::string>("type", "");
    ASSERT_TRUE(kSchema.contains(type));
    for (const auto& member : kSchema.at(type))
      EXPECT_TRUE(object.get_child_optional(member)) << "no member " << member;
    EXPECT_EQ(object.get<int>("version"), 1);
    const auto time = object.get<std::string>("time");
    EXPECT_TRUE(std::regex_match(time, isoTime));
    EXPECT_GE(time, previousTime) << "times rise";
    previousTime = time;
    if (type == "report") {
      report = object;
      continue;
    }
    EXPECT_TRUE(report.empty()) << "the report is the last line";
    const auto serial = object.get<std::string>("serial");
    portsSeen.insert(serial + "@" + object.get<std::string>("port_path"));
    if (type == "progress" && object.get<int>("percent") < 100) {
      // At most twice a second per unit (a few milliseconds' slack: the time is read just after
      // the check).
      const int64_t ms = millisecondsOfDay(time);
      if (const auto last = lastProgressMs.find(serial); last != lastProgressMs.end()) {
        EXPECT_GE(ms - last->second, 490) << "progress of " << serial << " too often";
      }
      lastProgressMs[serial] = ms;
    }
  }
  EXPECT_GT(count, kUnits * 10) << "steps and progress of every unit";
  ASSERT_FALSE(report.empty()) << "the last line is the report";
  EXPECT_EQ(report.get<int>("exit_code"), c.exitCode);
  EXPECT_EQ(report.get<std::string>("outcome"), c.outcome);
  EXPECT_EQ(report.get<size_t>("failed"), c.faulty ? 1u : 0u);
  EXPECT_EQ(report.get_child("units").size(), kUnits);

  // Each unit: the outcome the report gives it, what the simulator says it runs now, and its port
  // as the simulator plugged it.
  std::map<std::string, std::string> outcomes;
  for (const auto& [index, unit] : report.get_child("units"))
    outcomes[unit.get<std::string>("unit.serial")] = unit.get<std::string>("outcome");
  for (size_t i = 0; i < kUnits; ++i) {
    SCOPED_TRACE(serialOf(i));
    const auto status = m_server->unitStatus(i);
    const bool fails = c.faulty == i;
    EXPECT_EQ(outcomes[serialOf(i)], fails ? "update-failed" : "updated");
    EXPECT_EQ(status.release, fails ? 0x0180 : 0x0187);
    EXPECT_TRUE(portsSeen.contains(serialOf(i) + "@" + status.portPath)) << "lines name the unit's port";
  }
}

INSTANTIATE_TEST_SUITE_P(SimBench, SimVtrFlashManyUnits,
                         ::testing::Values(tBenchCase{"AllHealthy", std::nullopt, 0, "all-succeeded"},
                                           tBenchCase{"OneFaulty", 7, 5, "some-failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Kelo::ToolTests
