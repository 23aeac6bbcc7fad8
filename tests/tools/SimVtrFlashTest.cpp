// vtr-flash as a script runs it: a separate process with a small payload, against units of an
// in-process simulator on a private bus, in real time. What the tool reports is checked against
// what the simulated units logged and received.
#include "driver/Dfu.h"
#include "tests/support/SimFixture.h"
#include "tests/tools/ToolProcess.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

namespace Kelo::ToolTests {
namespace {

using namespace std::chrono_literals;
using Driver::Dfu::eRequest;
namespace pt = boost::property_tree;

// Adds helpers to the simulator fixture that read the units' side of a run: the per-unit request
// log, the server's event lines and the unit status. Each test can then set what the tool printed
// against what the simulated unit saw.
class SimVtrFlash : public TestSupport::SimFixture {
protected:
  // The model follows the serial's fourth character: "VTR49-0302" gives 49, "VTR61-…" gives 61,
  // and any other character gives 88, so the serial must have at least four characters. The
  // default release 0x0180 is the one the report test expects back as "1.8.0".
  static DeviceSim::UnitConfig unit(const char* serial, uint16_t release = 0x0180)
  {
    DeviceSim::UnitConfig config;
    config.serial = serial;
    config.release = release;
    config.model = serial[3] == '4' ? 49 : serial[3] == '6' ? 61 : 88;
    config.dfu.pollTimeoutMs = 0; // the transfer as fast as the host goes
    return config;
  }
  // The tool's standard output as one JSON document; the test fails when it is not one.
  static pt::ptree parseJson(const std::string& text)
  {
    pt::ptree tree;
    std::istringstream stream(text);
    // EXPECT_NO_THROW records a failure without ending the test, so on bad input the caller gets
    // whatever tree was built, and its own lookups then fail as well.
    EXPECT_NO_THROW(pt::read_json(stream, tree)) << text;
    return tree;
  }
  // The one unit's report from the last of vtr-flash --json's lines, the run's report.
  static pt::ptree unitReport(const std::string& text)
  {
    // Trailing newlines are skipped to find the last line. For "a\nb\n", end is 2 (the 'b'), the
    // newline before it is at 1, and the substring from 2 is "b\n". When there is no earlier
    // newline, rfind gives npos and the whole text is parsed.
    const size_t end = text.find_last_not_of('\n');
    const size_t start = end == std::string::npos ? 0 : text.rfind('\n', end);
    const pt::ptree run = parseJson(text.substr(start == std::string::npos ? 0 : start + 1));
    EXPECT_EQ(run.get<std::string>("type", ""), "report") << text;
    const auto units = run.get_child_optional("units");
    // The report must hold exactly one unit, because these tests plug one unit or choose one by
    // serial. front().second is that array element's value, since ptree gives array elements empty
    // keys.
    if (!units || units->size() != 1) {
      ADD_FAILURE() << "not one unit in the report: " << text;
      return {};
    }
    return units->front().second;
  }
  // Number of requests of one type in the unit's request log, whatever their outcome.
  size_t count(size_t unitIndex, eRequest request)
  {
    size_t n = 0;
    for (const auto& record : m_server->requestLog(unitIndex))
      n += record.request == request ? 1 : 0;
    return n;
  }
  // Data bytes the unit was sent in DNLOAD requests, as its request log has them.
  uint64_t downloadedBytes(size_t unitIndex)
  {
    uint64_t bytes = 0;
    // Only acknowledged DNLOADs count, so a stalled or unanswered block adds nothing. The closing
    // zero-length DNLOAD adds 0, so the sum is the image's size.
    for (const auto& record : m_server->requestLog(unitIndex))
      if (record.request == eRequest::eDnload && record.outcome == DeviceSim::DfuStateMachine::eOutcome::eAck)
        bytes += record.setup.wLength;
    return bytes;
  }
  bool logged(const std::string& text)
  {
    // Matches by substring against every event line the server logged, for any unit, so the texts
    // searched for name the unit's serial to tell units apart.
    for (const auto& line : m_server->events())
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  }
  // Read from the file at each call, so the expectations follow whatever file KELO_SMALL_PAYLOAD
  // names.
  static uint64_t payloadSize() { return std::filesystem::file_size(KELO_SMALL_PAYLOAD); }
};

TEST_F(SimVtrFlash, JsonReportAgreesWithTheSimulatorsLog)
{
  const size_t index = plug(unit("VTR61-0201"));
  std::string output, errors;
  // With --json the run's lines go to standard output, and unitReport takes the last of them.
  ASSERT_EQ(runTool(m_folder.path(), KELO_VTR_FLASH, {"--json"}, &output, &errors), 0) << output << errors;
  const pt::ptree report = unitReport(output);

  EXPECT_EQ(report.get<std::string>("outcome"), "updated");
  EXPECT_EQ(report.get<int>("exit_code"), 0);
  EXPECT_EQ(report.get<std::string>("unit.serial"), "VTR61-0201");
  EXPECT_EQ(report.get<std::string>("unit.product_id"), "4c50");
  EXPECT_EQ(report.get<std::string>("unit.mode"), "run-time");
  // Releases 0x0180 and 0x0187 are shown as "1.8.0" and "1.8.7".
  EXPECT_EQ(report.get<std::string>("release_before"), "1.8.0");
  EXPECT_EQ(report.get<std::string>("release_after"), "1.8.7");
  EXPECT_EQ(report.get<std::string>("payload_release"), "1.8.7");
  EXPECT_EQ(report.get<int>("updater_code"), 1);
  const auto sent = report.get<uint64_t>("bytes_sent");
  EXPECT_EQ(report.get<uint64_t>("payload_bytes"), payloadSize());
  EXPECT_EQ(sent, payloadSize());
  EXPECT_GT(report.get<double>("transfer_seconds"), 0.0);
  EXPECT_GE(report.get<double>("duration_seconds"), report.get<double>("transfer_seconds"));

  // The unit's side of the same run.
  EXPECT_TRUE(logged("unit=VTR61-0201 event=image result=ok size=" + std::to_string(sent) + " release=1.8.7"));
  // Acknowledged DNLOAD bytes must equal what the tool says it sent: no block counted twice and
  // none lost.
  EXPECT_EQ(downloadedBytes(index), sent);
  // A single DETACH took the run-time unit into update mode, and no ABORT means the transfer ran
  // through.
  EXPECT_EQ(count(index, eRequest::eDetach), 1u);
  EXPECT_EQ(count(index, eRequest::eAbort), 0u);
  const auto status = m_server->unitStatus(index);
  EXPECT_FALSE(status.dfuMode);
  EXPECT_EQ(status.release, 0x0187);
  // The steps went to standard error, leaving standard output to the report.
  EXPECT_NE(errors.find("vtr-flash: update successful"), std::string::npos) << errors;
}

// Each signal that stops vtr-flash, with the status it ends with after stopping at a safe point.
struct tStopSignal {
  int signal;
  int exitCode;
  const char* name;
};

// The same fixture, run once per signal listed in SimSignals below.
class SimVtrFlashStop : public SimVtrFlash, public ::testing::WithParamInterface<tStopSignal> {};

TEST_P(SimVtrFlashStop, MidTransferLeavesARecoverableUnitThatASecondRunUpdates)
{
  const auto [signal, exitCode, name] = GetParam();
  DeviceSim::UnitConfig config = unit("VTR61-0202");
  // 2 ms a block: the transfer takes seconds, so it is surely still running at the signal.
  config.dfu.pollTimeoutMs = 2;
  const size_t index = plug(config);

  // Started without waiting, so the test can watch the transfer and signal the tool while it runs.
  ToolProcess first(m_folder.path(), KELO_VTR_FLASH, {"--json"});
  ASSERT_TRUE(first.started());
  // Polls every 10 ms for at most 6000 × 10 ms = 60 s until 50 blocks have arrived, so the signal
  // lands mid-transfer and not before it starts.
  for (int i = 0; i < 6000 && m_server->unitStatus(index).blocksReceived < 50; ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_GE(m_server->unitStatus(index).blocksReceived, 50u) << first.standardError();
  first.signal(signal);
  // The expected codes are 128 plus the signal number: 130 for SIGINT (2), 143 for SIGTERM (15)
  // and 129 for SIGHUP (1). wait() gives -1 if the signal itself ended the process, so these codes
  // show that the tool exited on its own.
  ASSERT_EQ(first.wait(), exitCode) << first.standardOutput() << first.standardError();

  const pt::ptree report = unitReport(first.standardOutput());
  EXPECT_EQ(report.get<std::string>("outcome"), "interrupted");
  EXPECT_EQ(report.get<int>("exit_code"), exitCode);
  // Boost's JSON parser keeps a JSON null as the string "null".
  EXPECT_EQ(report.get<std::string>("updater_code"), "null") << "the stopped worker wrote no result";
  EXPECT_LT(report.get<uint64_t>("bytes_sent"), payloadSize());
  // The tool may count fewer bytes than the unit acknowledged, but never more.
  EXPECT_LE(report.get<uint64_t>("bytes_sent"), downloadedBytes(index));
  EXPECT_NE(first.standardError().find("run vtr-flash again"), std::string::npos) << first.standardError();

  // Stopped at a block boundary and aborted; told to leave update mode, the unit, without a
  // whole image, waits in update mode.
  const auto stopped = m_server->unitStatus(index);
  EXPECT_LT(stopped.bytesReceived, payloadSize());
  EXPECT_EQ(stopped.bytesReceived % 4096, 0u);
  EXPECT_EQ(count(index, eRequest::eAbort), 1u);
  EXPECT_TRUE(logged("unit=VTR61-0202 event=reset"));
  EXPECT_TRUE(stopped.plugged);
  EXPECT_TRUE(stopped.dfuMode);
  EXPECT_EQ(stopped.release, 0x0180);

  std::string output, errors;
  // A plain second run without --json, whose human-readable standard output is searched.
  ASSERT_EQ(runTool(m_folder.path(), KELO_VTR_FLASH, {}, &output, &errors), 0) << output << errors;
  EXPECT_NE(output.find("update successful"), std::string::npos) << output;
  const auto recovered = m_server->unitStatus(index);
  EXPECT_FALSE(recovered.dfuMode);
  EXPECT_EQ(recovered.release, 0x0187);
  EXPECT_EQ(recovered.bytesReceived, payloadSize());
  // The count covers both runs, so the only DETACH is the first run's.
  EXPECT_EQ(count(index, eRequest::eDetach), 1u) << "the second run found the unit in update mode already";
}

// Each instance is named after its signal, for example the suffix /SIGTERM.
INSTANTIATE_TEST_SUITE_P(SimSignals, SimVtrFlashStop,
                         ::testing::Values(tStopSignal{SIGINT, 130, "SIGINT"}, tStopSignal{SIGTERM, 143, "SIGTERM"},
                                           tStopSignal{SIGHUP, 129, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimVtrFlash, UnitsSharingASerialNumberAreNamedInAWarning)
{
  // Up to date already, so the run ends right after it found the unit.
  plug(unit("VTR61-0950", 0x0187));
  plug(unit("VTR61-0950", 0x0187));
  // The warning must appear both when every unit is scanned and when --serial picks the shared
  // number.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--serial", "VTR61-0950"}}) {
    SCOPED_TRACE(arguments.empty() ? "without --serial" : "with --serial");
    std::string output, errors;
    EXPECT_EQ(runTool(m_folder.path(), KELO_VTR_FLASH, arguments, &output, &errors), 0) << errors;
    const auto warning = output.find("vtr-flash: warning: 2 controllers report serial number VTR61-0950 (at ");
    ASSERT_NE(warning, std::string::npos) << output;
    // If the warning is the last line and has no newline, find gives npos and substr clamps the
    // length to the rest of the output.
    const std::string line = output.substr(warning, output.find('\n', warning) - warning);
    // Both named by their ports, which differ.
    const auto open = line.find("(at ") + 3, comma = line.find(", ", open), close = line.find(')', open);
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_NE(line.substr(open + 1, comma - open - 1), line.substr(comma + 2, close - comma - 2)) << line;
  }
}

TEST_F(SimVtrFlash, SerialNumberChoosesWhichOfThreeUnitsIsUpdated)
{
  const char* serials[] = {"VTR61-0301", "VTR49-0302", "VTR88-0303"};
  for (const char* serial : serials)
    plug(unit(serial));

  std::string output, errors;
  // An unknown serial ends with exit code 2 before any unit is touched: none of the three sees a
  // DETACH.
  ASSERT_EQ(runTool(m_folder.path(), KELO_VTR_FLASH, {"--serial", "NOT-THERE"}, &output, &errors), 2) << output;
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(count(i, eRequest::eDetach), 0u) << serials[i];

  ASSERT_EQ(runTool(m_folder.path(), KELO_VTR_FLASH, {"--serial", "VTR49-0302", "--json"}, &output, &errors), 0)
      << output << errors;
  EXPECT_EQ(unitReport(output).get<std::string>("unit.serial"), "VTR49-0302");
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(serials[i]);
    // Index 1 is VTR49-0302, the second unit plugged.
    const bool chosen = i == 1;
    const auto status = m_server->unitStatus(i);
    EXPECT_EQ(status.release, chosen ? 0x0187 : 0x0180);
    EXPECT_FALSE(status.dfuMode);
    EXPECT_EQ(count(i, eRequest::eDetach), chosen ? 1u : 0u);
    // bytesReceived of 0 on the other two shows that they got no part of the image.
    EXPECT_EQ(status.bytesReceived, chosen ? payloadSize() : 0u);
  }
}

TEST_F(SimVtrFlash, ListShowsEveryUnitWithItsModeAndRelease)
{
  plug(unit("VTR61-0401", 0x0187));
  DeviceSim::UnitConfig waiting = unit("VTR88-0402", 0x0181);
  // Plugged already in update mode, so --list must show it as "update-mode" with release 0x0181,
  // "1.8.1".
  waiting.startInDfuMode = true;
  plug(waiting);

  std::string output;
  ASSERT_EQ(runTool(m_folder.path(), KELO_VTR_FLASH, {"--list", "--json"}, &output), 0) << output;
  const pt::ptree units = parseJson(output);
  std::map<std::string, std::string> modes, releases, available;
  // --list --json prints one array. ptree stores every value as a string, hence "false" and "true"
  // below.
  for (const auto& [name, entry] : units) {
    const auto serial = entry.get<std::string>("serial");
    modes[serial] = entry.get<std::string>("mode");
    releases[serial] = entry.get<std::string>("release");
    available[serial] = entry.get<std::string>("update_available");
  }
  EXPECT_EQ(modes, (std::map<std::string, std::string>{{"VTR61-0401", "run-time"}, {"VTR88-0402", "update-mode"}}));
  EXPECT_EQ(releases, (std::map<std::string, std::string>{{"VTR61-0401", "1.8.7"}, {"VTR88-0402", "1.8.1"}}));
  // Only the unit below 1.8.7 has an update available.
  EXPECT_EQ(available, (std::map<std::string, std::string>{{"VTR61-0401", "false"}, {"VTR88-0402", "true"}}));

  // Restarts the simulator's server. --list against the restarted bus must end with 2, the same
  // code as the unknown serial gave.
  m_server->stop();
  std::string error;
  ASSERT_TRUE(m_server->start(error)) << error;
  EXPECT_EQ(runTool(m_folder.path(), KELO_VTR_FLASH, {"--list"}, &output), 2) << output;
}

} // namespace
} // namespace Kelo::ToolTests
