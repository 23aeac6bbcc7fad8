// The logic's hooks for the command-line tool: the unit chosen by serial number, download
// progress, and a stop at the next block boundary. In virtual time, against simulated units.
#include "LogicFixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Kelo::AppTests {
namespace {

using namespace std::chrono_literals;
using Driver::Dfu::eRequest;

// Fixture that adds a way to wait for the upgrade worker after it has been started.
class UpgradeLogicHooks : public LogicFixture {
protected:
  // Waits for the worker to end; false when it has not ended after many tries.
  bool awaitWorkerEnd()
  {
    // Asks isUpdateRunning up to 200 times with no pause between asks, and returns true at the
    // first ask that finds no worker.
    for (int i = 0; i < 200; ++i)
      if (!m_logic->isUpdateRunning())
        return true;
    return false;
  }
};

// Three units are plugged at once, and the second is already in update mode; each preferred serial
// must pick its own unit and that unit's release.
TEST_F(UpgradeLogicHooks, PreferredSerialNumberChoosesAmongSeveralUnits)
{
  makeLogic(256);
  plug(unit("VTR61-0001", 0x0180));
  plug(unit("VTR49-0002", 0x0181, true));
  plug(unit("VTR88-0003", 0x0182));
  struct tCase {
    const char* serial;
    uint16_t release;
  };
  // Each case uses a fresh logic, so nothing chosen in an earlier case carries over to the next.
  for (const tCase c : {tCase{"VTR61-0001", 0x0180}, tCase{"VTR49-0002", 0x0181}, tCase{"VTR88-0003", 0x0182}}) {
    VTRUpdaterUpgradeLogic logic;
    logic.setPreferredSerialNumber(c.serial);
    ASSERT_TRUE(logic.scanForDevice()) << c.serial;
    EXPECT_EQ(logic.device().info().serialNumber, c.serial);
    EXPECT_EQ(logic.device().info().revision, c.release);
  }
  // With a preferred serial that no plugged unit has, the scan fails rather than taking one of the
  // three units that are there.
  VTRUpdaterUpgradeLogic absent;
  absent.setPreferredSerialNumber("VTR61-9999");
  EXPECT_FALSE(absent.scanForDevice()) << "a unit that is not there is not replaced by another";
}

TEST_F(UpgradeLogicHooks, ProgressGrowsToThePayloadSizeAndMatchesWhatTheUnitReceived)
{
  // With this size, the last progress report must give the exact payload size and not a rounded
  // one.
  makeLogic(3 * 1024 + 5); // over three megabytes and not a whole number of them
  const size_t index = plug(unit("VTR61-0010", 0x0180, true));
  std::mutex mutex;
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  // The handler is called from the worker thread, so the calls are recorded under the mutex.
  m_logic->setProgressHandler([&](uint64_t sent, uint64_t total) {
    std::lock_guard lock(mutex);
    calls.emplace_back(sent, total);
  });
  ASSERT_TRUE(m_logic->scanForDevice());
  // 99 is a sentinel; the worker sets the cell to 0 when it starts and to its result at the end.
  VTRUpdaterUpgradeLogic::ResultCell result{99};
  ASSERT_TRUE(m_logic->startUpdate(result));
  ASSERT_TRUE(awaitWorkerEnd());
  EXPECT_EQ(result.load(), VTRUpdaterUpgradeLogic::eTransferred);

  std::lock_guard lock(mutex);
  // At least one report before the final one shows that progress arrives during the transfer and
  // not only at its end.
  ASSERT_GE(calls.size(), 2u) << "some progress before the end";
  for (size_t i = 0; i < calls.size(); ++i) {
    // Every report carries the same total, and the sent count rises strictly from one report to
    // the next.
    EXPECT_EQ(calls[i].second, m_image.size());
    if (i > 0) {
      EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
  }
  EXPECT_LT(calls.front().first, m_image.size());
  EXPECT_EQ(calls.back().first, m_image.size());
  // The final report equals what the simulated unit actually received, so progress counts
  // delivered bytes.
  EXPECT_EQ(m_server->unitStatus(index).bytesReceived, m_image.size());
}

TEST_F(UpgradeLogicHooks, RequestStopEndsTheTransferAtABlockBoundaryAndLeavesUpdateMode)
{
  makeLogic(256);
  DeviceSim::UnitConfig slow = unit("VTR61-0011", 0x0180, true);
  // At 64 bytes a block, the 256 payload takes many blocks, which leaves time to stop the transfer
  // part way.
  slow.dfu.transferSize = 64; // many blocks, so the transfer is still running
  const size_t index = plug(slow);
  ASSERT_TRUE(m_logic->scanForDevice());
  VTRUpdaterUpgradeLogic::ResultCell result{99};
  ASSERT_TRUE(m_logic->startUpdate(result));
  // Waits up to about two seconds of real time for ten blocks, so the stop lands in the middle of
  // the transfer.
  for (int i = 0; i < 2000 && m_server->unitStatus(index).blocksReceived < 10; ++i)
    std::this_thread::sleep_for(1ms);
  // Virtual time slept before the stop; the difference after the worker ends shows whether the
  // hold of at least ten seconds was run.
  const auto before = m_clock->slept();
  m_logic->requestStop();
  ASSERT_TRUE(awaitWorkerEnd());
  EXPECT_LT(m_clock->slept() - before, 10s) << "the hold is skipped";
  // The cell keeps the 0 written at start, because a stopped worker never writes a result.
  EXPECT_EQ(result.load(), 0) << "a stopped worker writes nothing";
  EXPECT_FALSE(m_logic->device().isOpen());

  const auto status = m_server->unitStatus(index);
  EXPECT_LT(status.bytesReceived, m_image.size());
  // With 64-byte blocks, a stop only between blocks leaves a multiple of 64 received, for example
  // 640 after ten blocks.
  EXPECT_EQ(status.bytesReceived % 64, 0u) << "whole blocks only";
  // Exactly one abort request is sent to the unit when the transfer is stopped.
  EXPECT_EQ(count(index, eRequest::eAbort), 1u);
  bool reset = false;
  // The simulator logs its events as text lines, and a reset of the unit shows up as one of them.
  for (const auto& line : m_server->events())
    reset = reset || line.find("event=reset") != std::string::npos;
  EXPECT_TRUE(reset) << "the unit was told to leave update mode";
}

} // namespace
} // namespace Kelo::AppTests
