// What an unlucky user can do to an update, one row each: a fault at some moment of a vtr-flash
// run, the outcome that run must report within its bound, and the outcome of one more run, which
// must leave the unit on the new release. The runs are vtr-flash's own session in this process,
// in virtual time, against a simulated unit; the row that kills the updater runs vtr-flash as a
// child process.
#include "tests/support/SimFixture.h"
#include "tests/tools/ToolProcess.h"
#include "tools/vtr-device-sim/UnitConfig.h"
#include "tools/vtr-flash/FlashSession.h"
#include "tools/vtr-flash/InterruptSignal.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace Kelo::ToolTests {
namespace {

using namespace std::chrono_literals;
using Flash::eExitCode;

struct tOutcome {
  eExitCode exitCode;
  const char* outcome;
};

struct tFaultRow {
  const char* name;
  // The unit, as vtr-device-sim's unit options; every row adds --model 61 --poll-timeout 0.
  std::vector<std::string> unit;
  // Mid-transfer, the updater is killed (SIGKILL), or a second one (vtr-flash) is started.
  enum class eMidTransfer { eNothing, eKill, eSecondUpdater } midTransfer;
  tOutcome first;
  // The first run ends within this much (virtual) time.
  std::chrono::seconds bound;
  // Before the second run: the cause of the fault goes away, and this much time passes.
  bool liftFault;
  std::chrono::seconds later;
  tOutcome second;
};

void PrintTo(const tFaultRow& row, std::ostream* out)
{
  *out << row.name;
}

constexpr auto kGoesOn = tFaultRow::eMidTransfer::eNothing;
constexpr auto kKilled = tFaultRow::eMidTransfer::eKill;
constexpr auto kSecondUpdater = tFaultRow::eMidTransfer::eSecondUpdater;
constexpr tOutcome kFailed{Flash::eExitUpdateFailed, "update-failed"};
constexpr tOutcome kUpdated{Flash::eExitUpdated, "updated"};
constexpr tOutcome kUpToDate{Flash::eExitUpdated, "up-to-date"};

// Bounds: a run in update mode needs no detach; a failed one ends with the worker's 10 s hold.
// A unit that stays busy or manifesting is given up after 30 s (4 × its announced time, at least
// 30 s); one that does not restart within 4 × wDetachTimeOut (65.535 s here) is given up at the
// first 10 s step past that; after a failure the unit is looked for once a second for as long as
// the reboot wait lasts (300 s), since a unit that restarts slowly may be back updated.
const tFaultRow kRows[] = {
    {"GETSTATUS answer lost once, mid-transfer",
     {"--dfu-mode", "--fault", "no-answer=once:getstatus@300"},
     kGoesOn,
     kFailed,
     15s,
     false,
     0s,
     kUpdated},
    {"GETSTATUS never answered from mid-transfer on",
     {"--dfu-mode", "--fault", "no-answer=always:getstatus@300"},
     kGoesOn,
     kFailed,
     15s,
     true,
     0s,
     kUpdated},
    {"GETSTATE answer lost once, after the last block",
     {"--dfu-mode", "--fault", "no-answer=once:getstate@2048"},
     kGoesOn,
     kFailed,
     15s,
     false,
     0s,
     kUpdated},
    {"GETSTATE never answered after the last block",
     {"--dfu-mode", "--fault", "no-answer=always:getstate@2048"},
     kGoesOn,
     kFailed,
     15s,
     true,
     0s,
     kUpdated},
    {"updater killed mid-transfer", {"--dfu-mode", "--transfer-size", "1024"}, kKilled, {}, 0s, false, 0s, kUpdated},
    {"second updater started mid-transfer",
     {"--dfu-mode", "--transfer-size", "512"},
     kSecondUpdater,
     kUpdated,
     30s,
     false,
     0s,
     kUpToDate},
    {"unplugged at block 700, plugged back in update mode",
     {"--dfu-mode", "--fault", "disconnect-at-block=700", "--fault", "replug-after=3000"},
     kGoesOn,
     kFailed,
     15s,
     false,
     0s,
     kUpdated},
    {"busy forever after block 500, announcing 0 ms",
     {"--dfu-mode", "--fault", "busy-forever-at-block=500"},
     kGoesOn,
     kFailed,
     45s,
     true,
     0s,
     kUpdated},
    {"manifestation never ends, tolerant unit",
     {"--dfu-mode", "--manifestation-tolerant", "--fault", "manifest-forever"},
     kGoesOn,
     kFailed,
     45s,
     true,
     0s,
     kUpdated},
    {"manifestation never ends, restarting unit",
     {"--dfu-mode", "--fault", "manifest-forever"},
     kGoesOn,
     kFailed,
     55s,
     true,
     0s,
     kUpdated},
    {"tolerant unit checking the image for 3 s",
     {"--dfu-mode", "--manifestation-tolerant", "--fault", "slow-check=3000"},
     kGoesOn,
     kUpdated,
     30s,
     false,
     0s,
     kUpToDate},
    {"long detach timeout, the unit never restarts",
     {"--dfu-mode", "--detach-timeout", "65535", "--reboot-delay", "3600000"},
     kGoesOn,
     kFailed,
     590s,
     false,
     3600s,
     kUpToDate},
    {"restart slower than announced, back during the hold",
     {"--dfu-mode", "--reboot-delay", "45000"},
     kGoesOn,
     kUpdated,
     55s,
     false,
     0s,
     kUpToDate},
};

// One vtr-flash session in this process: its exit code and outcome, and what it said.
struct tSession {
  eExitCode exitCode{};
  std::string outcome;
  std::string said;
  std::string json; // the --json report
};
tSession runFlashSession()
{
  char* text = nullptr;
  size_t length = 0;
  FILE* stream = open_memstream(&text, &length);
  Flash::tFlashOptions options;
  tSession session;
  {
    Flash::InterruptSignal interrupt;
    Flash::FlashSession flash(options, interrupt, stream);
    session.exitCode = static_cast<eExitCode>(flash.run());
    session.outcome = flash.report().outcome;
    session.json = Flash::toJson(flash.report());
  }
  std::fclose(stream);
  session.said = std::string(text, length);
  std::free(text);
  return session;
}

DeviceSim::UnitConfig unitFromOptions(std::vector<std::string> unitOptions)
{
  DeviceSim::UnitConfig config;
  std::vector<std::string> options{"--model", "61", "--serial", "VTR61-0700", "--poll-timeout", "0"};
  options.insert(options.end(), unitOptions.begin(), unitOptions.end());
  std::string error;
  EXPECT_TRUE(DeviceSim::parseUnit(options, config, error)) << error;
  return config;
}

class SimFlashFaultMatrix : public TestSupport::VirtualTimeSimFixture, public ::testing::WithParamInterface<tFaultRow> {
protected:
  tOutcome runSession(std::string& said)
  {
    tSession session = runFlashSession();
    said = session.said;
    m_outcomes.push_back(session.outcome);
    return {session.exitCode, m_outcomes.back().c_str()};
  }

  // vtr-flash as a separate program, killed once the unit has received a quarter of the image.
  void killMidTransfer(size_t unit)
  {
    ToolProcess flash(m_folder.path(), KELO_VTR_FLASH, {});
    ASSERT_TRUE(flash.started());
    const uint32_t quarter = m_server->unitStatus(unit).blocksReceived + 2048;
    for (int i = 0; i < 30000 && m_server->unitStatus(unit).blocksReceived < quarter; ++i)
      std::this_thread::sleep_for(1ms);
    flash.signal(SIGKILL);
    EXPECT_EQ(flash.wait(), -1) << flash.standardOutput();
    const auto status = m_server->unitStatus(unit);
    ASSERT_GE(status.blocksReceived, quarter);
    ASSERT_LT(status.bytesReceived, payloadSize()) << "killed before the end of the transfer";
  }

  // Runs a session on a thread of its own and, once the unit has received 500 blocks, vtr-flash
  // as a second program: it must find the unit taken and say so, and leave the first alone.
  tOutcome runBesideSecondUpdater(size_t unit, std::string& said)
  {
    tOutcome first{};
    std::thread session([&] { first = runSession(said); });
    for (int i = 0; i < 30000 && m_server->unitStatus(unit).blocksReceived < 500; ++i)
      std::this_thread::sleep_for(1ms);
    std::string output, errors;
    const int code = runTool(m_folder.path(), KELO_VTR_FLASH, {}, &output, &errors);
    const uint64_t receivedMeanwhile = m_server->unitStatus(unit).bytesReceived;
    session.join();
    EXPECT_EQ(code, Flash::eExitNoController) << output << errors;
    EXPECT_NE(output.find("in use by another program"), std::string::npos) << output;
    EXPECT_LT(receivedMeanwhile, payloadSize()) << "the second updater ran during the transfer";
    return first;
  }

  static uint64_t payloadSize() { return std::filesystem::file_size(KELO_SMALL_PAYLOAD); }

  std::vector<std::string> m_outcomes;
};

TEST_P(SimFlashFaultMatrix, FaultEndsInTimeAndOneMoreRunFinishesTheUpdate)
{
  const tFaultRow& row = GetParam();
  const size_t unit = plug(unitFromOptions(row.unit));

  std::string said;
  if (row.midTransfer == kKilled) {
    killMidTransfer(unit);
    if (HasFatalFailure())
      return;
  } else {
    const auto started = m_clock->now();
    const tOutcome first = row.midTransfer == kSecondUpdater ? runBesideSecondUpdater(unit, said) : runSession(said);
    EXPECT_EQ(first.exitCode, row.first.exitCode) << said;
    EXPECT_STREQ(first.outcome, row.first.outcome) << said;
    EXPECT_LE(m_clock->now() - started, row.bound) << said;
  }

  if (row.liftFault)
    m_server->clearFaults(unit);
  m_clock->advance(row.later);
  const tOutcome second = runSession(said);
  EXPECT_EQ(second.exitCode, row.second.exitCode) << said;
  EXPECT_STREQ(second.outcome, row.second.outcome) << said;

  const auto status = m_server->unitStatus(unit);
  EXPECT_TRUE(status.plugged);
  EXPECT_FALSE(status.dfuMode) << "the unit runs its firmware again";
  EXPECT_EQ(status.release, 0x0187);
}

INSTANTIATE_TEST_SUITE_P(Rows, SimFlashFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<tFaultRow>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

using SimFlashMessages = TestSupport::VirtualTimeSimFixture;

TEST_F(SimFlashMessages, FailedTransferSaysWhereAndHow)
{
  struct tCase {
    std::vector<std::string> unit;
    const char* says; // after "the update failed, error -2: "
    const char* json; // in the report's "failure" object
  };
  const tCase cases[] = {
      {{"--fault", "error-at-block=500:7"},
       "at block 500 of 2048 (waiting for the unit to write it): the unit reported errVERIFY in dfuERROR",
       R"("step":"await-block","block":500,"blocks":2048,"driver_error":0,"busy_too_long":false,)"
       R"("dfu_status":"errVERIFY","dfu_state":"dfuERROR")"},
      {{"--fault", "no-answer=always:getstatus@300"},
       "at block 299 of 2048 (waiting for the unit to write it): the unit did not answer (driver error 258)",
       R"("driver_error":258)"},
      {{"--fault", "busy-forever-at-block=500"},
       "at block 500 of 2048 (waiting for the unit to write it): the unit stayed busy longer than it announced",
       R"("busy_too_long":true,"dfu_status":"OK","dfu_state":"dfuDNBUSY")"},
      {{"--fault", "disconnect-at-block=700"},
       "at block 700 of 2048 (sending it): the unit left the bus (driver error 1167)",
       R"("step":"send-block")"},
      {{"--manifestation-tolerant", "--fault", "manifest-forever"},
       "while the unit took the image and restarted: the unit stayed busy longer than it announced",
       R"("step":"manifestation")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> options{"--dfu-mode"};
    options.insert(options.end(), c.unit.begin(), c.unit.end());
    const size_t index = plug(unitFromOptions(options));
    const tSession session = runFlashSession();
    EXPECT_EQ(session.exitCode, Flash::eExitUpdateFailed) << session.said;
    EXPECT_NE(session.said.find(std::string("vtr-flash: the update failed, error -2: ") + c.says + "\n"),
              std::string::npos)
        << session.said;
    EXPECT_NE(session.json.find(c.json), std::string::npos) << session.json;
    m_server->pullUnit(index);
  }
}

TEST_F(SimFlashMessages, EachProblemIsNamed)
{
  struct tCase {
    const char* problem;
    std::vector<std::string> unit;
    bool busOpenToOthers;
    tOutcome outcome;
    std::vector<std::string> says;
    bool unitInUpdateModeAfterwards;
  };
  const tCase cases[] = {
      {"transfer size 0",
       {"--transfer-size", "0"},
       false,
       {Flash::eExitNoUpdateMode, "no-update-mode"},
       {"in update mode but reports a transfer size of 0"},
       true},
      {"transfer size 0, found in update mode",
       {"--dfu-mode", "--transfer-size", "0"},
       false,
       {Flash::eExitNoUpdateMode, "no-update-mode"},
       {"in update mode but reports a transfer size of 0"},
       true},
      {"failed download",
       {"--dfu-mode", "--fault", "error-at-block=3"},
       false,
       kFailed,
       {"run vtr-flash again", "power-cycle the controller only if that fails"},
       true},
      {"up to date in update mode",
       {"--dfu-mode", "--release", "1.8.7"},
       false,
       kUpToDate,
       {"in update mode with up-to-date firmware: it was sent back to its firmware"},
       false},
      {"bus folder open to other users",
       {},
       true,
       {Flash::eExitNoController, "no-controller"},
       {"no controller found", "is not used: ", "open to other users"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    const size_t unit = plug(unitFromOptions(c.unit));
    const auto folder = m_server->busFolder();
    if (c.busOpenToOthers)
      std::filesystem::permissions(folder, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                   std::filesystem::perm_options::add);
    const tSession session = runFlashSession();
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(session.exitCode, c.outcome.exitCode) << session.said;
    EXPECT_EQ(session.outcome, c.outcome.outcome) << session.said;
    for (const auto& text : c.says)
      EXPECT_NE(session.said.find(text), std::string::npos) << text << "\n" << session.said;
    m_clock->advance(5s);
    EXPECT_EQ(m_server->unitStatus(unit).dfuMode, c.unitInUpdateModeAfterwards);
    m_server->stop();
    std::string error;
    ASSERT_TRUE(m_server->start(error)) << error;
  }
}

} // namespace
} // namespace Kelo::ToolTests
