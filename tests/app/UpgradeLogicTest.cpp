// The upgrade logic against simulated controllers through the real driver code, in virtual time.
#include "LogicFixture.h"
#include "app/RevisionText.h"
#include "app/UpdaterAppInfo.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "driver/Dfu.h"
#include "driver/VendorIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace Kelo::AppTests {
namespace {

using namespace std::chrono_literals;
using Driver::Dfu::eRequest;

// Every test here starts with a logic built by makeLogic with its default arguments.
class UpgradeLogic : public LogicFixture {
protected:
  void SetUp() override
  {
    LogicFixture::SetUp();
    makeLogic();
  }

  // Runs the worker to its end; the result it wrote.
  int32_t runWorker()
  {
    // 99 marks a cell that the worker has not touched yet.
    VTRUpdaterUpgradeLogic::ResultCell result{99};
    // The cell is 0 when the worker starts, but a quick worker may already have written its
    // result by the time this thread looks, so only the end result is checked.
    EXPECT_TRUE(m_logic->startUpdate(result));
    // Polls every 5 ms for up to 2000 rounds, about ten seconds of real time, until the worker
    // writes a non-zero result.
    for (int i = 0; i < 2000 && result.load() == 0; ++i)
      std::this_thread::sleep_for(5ms);
    // Once a result has been written the worker must have ended, so no thread is still running
    // when the test goes on.
    EXPECT_FALSE(m_logic->isUpdateRunning());
    return result.load();
  }
};

// The high byte is the first figure and the two low nibbles are the others: 0x1A0F gives 0x1A =
// 26, then 0, then 0xF = 15.
TEST(RevisionText, Table)
{
  EXPECT_EQ(revisionText(0x0187), "1.8.7");
  EXPECT_EQ(revisionText(0x0210), "2.1.0");
  EXPECT_EQ(revisionText(0x1A0F), "26.0.15");
  EXPECT_EQ(revisionText(0xFFFF), "255.15.15");
}

// Six ids are accepted, and neighbours of them that differ by a single bit or step are rejected.
TEST(FamilyProductIds, OnlyTheSixIdsOfTheThreeModels)
{
  for (const uint16_t id : {0x4C40, 0x4C42, 0x4C50, 0x4C52, 0x4C60, 0x4C62})
    EXPECT_TRUE(VTRUpdaterUpgradeLogic::isFamilyProductId(id)) << std::hex << id;
  for (const uint16_t id : {0x4C41, 0x4C44, 0x4C70, 0x4C72, 0x4B00, 0x0000})
    EXPECT_FALSE(VTRUpdaterUpgradeLogic::isFamilyProductId(id)) << std::hex << id;
}

// With no unit plugged, scanning fails and every later step refuses to run.
TEST_F(UpgradeLogic, NoControllerMeansNoScanResult)
{
  EXPECT_FALSE(m_logic->scanForDevice());
  Bridge2::USBDeviceInfo info;
  info.revision = 0x1234;
  std::string installed = "untouched", updater;
  bool available = true;
  // getDeviceInfo clears the info to a revision of 0 and reports no update, but it leaves the
  // installed text alone; the updater text is always the release that the updater carries.
  m_logic->getDeviceInfo(info, installed, updater, available);
  EXPECT_EQ(info.revision, 0);
  EXPECT_EQ(installed, "untouched");
  EXPECT_EQ(updater, "1.8.7");
  EXPECT_FALSE(available);
  EXPECT_FALSE(m_logic->rebootIntoUpdateMode());
  VTRUpdaterUpgradeLogic::ResultCell result{0};
  // A refused start still writes -1 into the cell.
  EXPECT_FALSE(m_logic->startUpdate(result));
  EXPECT_EQ(result.load(), -1);
}

TEST_F(UpgradeLogic, ReleaseDecidesWhetherAnUpdateIsOffered)
{
  struct tCase {
    uint16_t release;
    const char* installed;
    bool available;
  };
  // An update is offered only below the updater's own 1.8.7: 0x0186 offers one, while 0x0187 and
  // 0x0210 do not.
  for (const tCase c : {tCase{0x0186, "1.8.6", true}, tCase{0x0187, "1.8.7", false}, tCase{0x0210, "2.1.0", false}}) {
    const size_t index = plug(unit("VTR61-0100", c.release));
    VTRUpdaterUpgradeLogic logic;
    ASSERT_TRUE(logic.scanForDevice());
    Bridge2::USBDeviceInfo info;
    std::string installed, updater;
    bool available = !c.available;
    logic.getDeviceInfo(info, installed, updater, available);
    EXPECT_EQ(installed, c.installed);
    EXPECT_EQ(available, c.available) << c.installed;
    EXPECT_EQ(info.serialNumber, "VTR61-0100");
    EXPECT_EQ(info.vendorId, Driver::kVendorId);
    // Restarting the server removes the plugged unit, so the next case scans a bus that holds only
    // its own unit.
    m_server->stop();
    std::string error;
    ASSERT_TRUE(m_server->start(error)) << error;
    (void)index;
  }
}

// Covers the whole path: scan in run-time mode, detach into update mode, transfer, hold, and
// rescan at the new release.
TEST_F(UpgradeLogic, FullUpdateTakesTheUnitToTheNewRelease)
{
  const size_t index = plug(unit("VTR61-0001", 0x0180));
  ASSERT_TRUE(m_logic->scanForDevice());
  EXPECT_EQ(m_logic->device().protocol(), Driver::Dfu::kProtocolRunTime);
  ASSERT_TRUE(m_logic->rebootIntoUpdateMode());
  EXPECT_EQ(m_logic->device().protocol(), Driver::Dfu::kProtocolDfuMode);
  EXPECT_EQ(m_logic->device().info().serialNumber, "VTR61-0001");
  // In update mode the same unit shows up with its product id moved by kDfuModeOffset while
  // keeping its serial.
  EXPECT_EQ(m_logic->device().info().productId, Driver::kVantor61ProductId + Driver::kDfuModeOffset);
  EXPECT_EQ(count(index, eRequest::eDetach), 1u);

  const auto before = m_clock->slept();
  // 1 is the worker's result for success.
  EXPECT_EQ(runWorker(), 1);
  // The result is written only after a hold of at least ten seconds of virtual time.
  EXPECT_GE(m_clock->slept() - before, 10s) << "the result comes after the hold";
  EXPECT_FALSE(m_logic->device().isOpen());
  EXPECT_EQ(m_server->unitStatus(index).bytesReceived, m_image.size());

  // Lets the simulated unit come back after its restart before it is scanned again.
  m_server->synchronize();
  ASSERT_TRUE(m_logic->scanForDevice());
  Bridge2::USBDeviceInfo info;
  std::string installed, updater;
  bool available = true;
  m_logic->getDeviceInfo(info, installed, updater, available);
  // After the update the installed release is the updater's, so no further update is offered.
  EXPECT_EQ(installed, updater);
  EXPECT_FALSE(available);
}

// A unit that is found already in update mode is reopened as it is, and no detach request is sent.
TEST_F(UpgradeLogic, UnitAlreadyInUpdateModeNeedsNoDetach)
{
  const size_t index = plug(unit("VTR49-0042", 0x0181, true));
  ASSERT_TRUE(m_logic->scanForDevice());
  Bridge2::USBDeviceInfo info;
  std::string installed, updater;
  bool available = false;
  m_logic->getDeviceInfo(info, installed, updater, available);
  EXPECT_EQ(installed, "1.8.1");
  EXPECT_TRUE(available);
  EXPECT_TRUE(m_logic->rebootIntoUpdateMode());
  EXPECT_TRUE(m_logic->reopenInUpdateMode());
  EXPECT_EQ(count(index, eRequest::eDetach), 0u);
}

// With two units present, the logic opens the one that the interface registry lists last.
TEST_F(UpgradeLogic, TheLastReportedControllerIsTheOneUsed)
{
  plug(unit("VTR61-0001", 0x0180));
  plug(unit("VTR88-0002", 0x0181));
  ASSERT_TRUE(m_logic->scanForDevice());
  Driver::InterfaceRegistry registry;
  const auto listed = registry.present(Driver::eInterfaceClass::eKeloDfu);
  ASSERT_EQ(listed.size(), 2u);
  Bridge2::USBDeviceInfo last;
  // The product id is read back from the registry's device path to find out which unit that is.
  ASSERT_TRUE(parseDevicePath(listed.back().path, last));
  EXPECT_EQ(m_logic->device().info().productId, last.productId);
}

TEST_F(UpgradeLogic, FailuresToEnterUpdateMode)
{
  struct tCase {
    const char* name;
    std::function<void(DeviceSim::UnitConfig&)> fault;
  };
  // Each fault on its own makes rebootIntoUpdateMode fail: a refused detach, a unit that never
  // returns, or a transfer size of zero.
  const tCase cases[] = {
      {"detach refused", [](DeviceSim::UnitConfig& c) { c.dfu.detachRefused = true; }},
      {"never re-appears", [](DeviceSim::UnitConfig& c) { c.neverReappear = true; }},
      {"transfer size 0", [](DeviceSim::UnitConfig& c) { c.dfu.transferSize = 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSim::UnitConfig config = unit("VTR61-0009", 0x0180);
    c.fault(config);
    plug(config);
    VTRUpdaterUpgradeLogic logic;
    ASSERT_TRUE(logic.scanForDevice());
    EXPECT_FALSE(logic.rebootIntoUpdateMode());
    // The server is restarted so each case begins with only its own faulty unit.
    m_server->stop();
    std::string error;
    ASSERT_TRUE(m_server->start(error)) << error;
  }
}

TEST_F(UpgradeLogic, DownloadFailureAndMissingPayload)
{
  DeviceSim::UnitConfig failing = unit("VTR61-0003", 0x0180, true);
  // An error at the fifth block of 1024 bytes fails the download part way through.
  failing.dfu.errorAtBlock = 5;
  failing.dfu.transferSize = 1024;
  const size_t index = plug(failing);
  ASSERT_TRUE(m_logic->scanForDevice());
  // -2 is the worker's result for a failed download, and the failed download is aborted once.
  EXPECT_EQ(runWorker(), -2);
  EXPECT_EQ(count(index, eRequest::eAbort), 1u) << "a failed download is aborted";

  m_server->synchronize();
  ASSERT_TRUE(m_logic->scanForDevice());
  // A payload source that returns nothing gives the result -3, which also comes only after the
  // hold.
  m_logic->setPayloadSource([]() -> std::optional<tPayload> { return std::nullopt; });
  const auto before = m_clock->slept();
  EXPECT_EQ(runWorker(), -3);
  EXPECT_GE(m_clock->slept() - before, 10s);
}

TEST_F(UpgradeLogic, StopUpdateInTheHoldEndsTheWorkerWithoutAResult)
{
  // Manual time: the worker waits in its hold until the test lets time pass.
  Orbis::VirtualClock manual(Orbis::VirtualClock::eAdvance::eManual);
  // The fixture's clock is still current during the scan; the manual clock is installed only just
  // before the worker starts.
  plug(unit("VTR61-0004", 0x0180, true));
  ASSERT_TRUE(m_logic->scanForDevice());
  m_logic->setPayloadSource([]() -> std::optional<tPayload> { return std::nullopt; });
  // The manual clock is declared before this scope, so the scope is destroyed first and the clock
  // outlives it.
  Orbis::ScopedClock scope(manual);
  VTRUpdaterUpgradeLogic::ResultCell result{99};
  ASSERT_TRUE(m_logic->startUpdate(result));
  // Waits until the worker is asleep on the manual clock, which here can only be its hold.
  for (int i = 0; i < 2000 && manual.sleepers() == 0; ++i)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(manual.sleepers(), 1) << "the worker is in its hold";
  EXPECT_TRUE(m_logic->isUpdateRunning());
  // stopUpdate returns only once the worker has ended, even though no time has been let pass.
  m_logic->stopUpdate();
  EXPECT_FALSE(m_logic->isUpdateRunning());
  EXPECT_EQ(result.load(), 0) << "an interrupted worker writes nothing";
}

TEST_F(UpgradeLogic, DestroyingTheLogicMidTransferStopsAndJoinsTheWorker)
{
  DeviceSim::UnitConfig slow = unit("VTR61-0005", 0x0180, true);
  slow.dfu.transferSize = 64; // many blocks, so the transfer is still running
  const size_t index = plug(slow);
  ASSERT_TRUE(m_logic->scanForDevice());
  VTRUpdaterUpgradeLogic::ResultCell result{99};
  ASSERT_TRUE(m_logic->startUpdate(result));
  for (int i = 0; i < 2000 && m_server->unitStatus(index).blocksReceived < 10; ++i)
    std::this_thread::sleep_for(1ms);
  // Destroying the logic stops the transfer and joins the worker before the device and the cell go
  // away.
  m_logic.reset(); // must not leave a thread behind that uses the destroyed device or cell
  const auto status = m_server->unitStatus(index);
  EXPECT_LT(status.bytesReceived, m_image.size());
  // The stop sends one abort, leaves the payload incomplete, and writes no result.
  EXPECT_EQ(count(index, eRequest::eAbort), 1u);
  EXPECT_EQ(result.load(), 0);
}

TEST_F(UpgradeLogic, StoppingOrDestroyingMidWaitEndsTheWorkerWithinAQuarterSecond)
{
  struct tCase {
    const char* wait;
    bool destroy; // destroy the logic instead of asking it to stop
    std::function<void(DeviceSim::UnitConfig&)> fault;
    Driver::Dfu::eState unitState; // where the worker waits
  };
  // Three waits: a unit that stays busy at block 2, a tolerant unit that manifests forever, and a
  // restarting unit that manifests forever, with the last one destroyed instead of stopped.
  const tCase cases[] = {
      {"busy forever, stopped", false, [](auto& c) { c.dfu.busyForeverAtBlock = 2; }, Driver::Dfu::eState::eDfuDnbusy},
      {"manifesting forever, stopped", false,
       [](auto& c) { c.dfu.manifestForever = true, c.dfu.manifestationTolerant = true; },
       Driver::Dfu::eState::eDfuManifest},
      {"restarting unit manifesting forever, destroyed", true, [](auto& c) { c.dfu.manifestForever = true; },
       Driver::Dfu::eState::eDfuManifest},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait);
    DeviceSim::UnitConfig config = unit("", 0x0180, true);
    config.serial = "VTR61-060" + std::to_string(serial++);
    // A poll timeout of 0 leaves the worker's own wait slices as the only sleeps.
    config.dfu.pollTimeoutMs = 0;
    c.fault(config);
    const size_t index = plug(config);
    auto logic = std::make_unique<VTRUpdaterUpgradeLogic>();
    logic->setPreferredSerialNumber(config.serial);
    // Each case's logic gets its own payload source, since it is built here and not by the
    // fixture.
    logic->setPayloadSource([this]() -> std::optional<tPayload> {
      return tPayload{m_image.data(), uint32_t(m_image.size())};
    });
    ASSERT_TRUE(logic->scanForDevice());

    // Manual time: the worker sleeps in its wait until the test moves the clock.
    Orbis::VirtualClock manual(Orbis::VirtualClock::eAdvance::eManual);
    Orbis::ScopedClock scope(manual);
    VTRUpdaterUpgradeLogic::ResultCell result{99};
    ASSERT_TRUE(logic->startUpdate(result));
    // Waits up to about five seconds of real time until the worker is asleep and the unit is in
    // the state where that case waits.
    for (int i = 0; i < 5000 && (manual.sleepers() == 0 || m_server->unitStatus(index).state != c.unitState); ++i)
      std::this_thread::sleep_for(1ms);
    ASSERT_EQ(manual.sleepers(), 1) << "the worker waits";
    ASSERT_EQ(m_server->unitStatus(index).state, c.unitState);

    if (c.destroy) {
      // The destructor joins the worker: it runs on a thread of its own while time moves on, a
      // slice at a time, until it has returned.
      std::atomic<bool> destroyed{false};
      // The destructor blocks while it joins the worker, and the worker sleeps on the manual
      // clock, so the destructor runs on its own thread while this one moves time on.
      std::thread destroyer([&] {
        logic.reset();
        destroyed = true;
      });
      // Advances the clock by up to 1000 slices of 250 ms, stopping as soon as the destructor has
      // returned.
      for (int i = 0; i < 1000 && !destroyed; ++i) {
        manual.advance(250ms);
        std::this_thread::sleep_for(1ms);
      }
      destroyer.join();
    } else {
      logic->requestStop();
      // In manifestation the first stop request does not end the worker, and only a second request
      // after one slice does.
      if (c.unitState == Driver::Dfu::eState::eDfuManifest) {
        // The image is there whole: the unit's check of it is left to finish, unless asked again.
        manual.advance(250ms);
        EXPECT_TRUE(logic->isUpdateRunning());
        logic->requestStop();
      }
      // One 250 ms slice is enough for the worker to see the stop and end.
      manual.advance(250ms); // one slice of the wait
      EXPECT_FALSE(logic->isUpdateRunning());
    }
    EXPECT_EQ(result.load(), 0) << "a stopped worker writes nothing";
    EXPECT_EQ(count(index, eRequest::eAbort), 1u);
    // Frees the logic in the cases where it was stopped rather than destroyed.
    logic.reset();
  }
}

TEST_F(UpgradeLogic, UnitInUpdateModeThatIsUpToDateLeavesIt)
{
  struct tCase {
    const char* unit;
    uint16_t release;
    bool dfuMode;
    bool interruptedBefore; // an earlier download was cut off: no valid firmware
    bool left;
  };
  // A unit leaves update mode only when it is in update mode, at 1.8.7 or later, and holds valid
  // firmware.
  const tCase cases[] = {
      {"update mode, 1.8.7", 0x0187, true, false, true},
      {"update mode, 2.0.0", 0x0200, true, false, true},
      {"update mode, 1.8.6", 0x0186, true, false, false},
      {"update mode, 1.8.7, firmware cut off", 0x0187, true, true, false},
      {"run-time mode, 1.8.7", 0x0187, false, false, false},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    DeviceSim::UnitConfig config = unit("", c.release, c.dfuMode);
    config.serial = "VTR61-050" + std::to_string(serial++);
    if (c.interruptedBefore)
      config.dfu.errorAtBlock = 0;
    const size_t index = plug(config);
    VTRUpdaterUpgradeLogic logic;
    logic.setPreferredSerialNumber(config.serial);
    // The cut-off firmware is produced by a real failed update, which must end with -2 before the
    // unit is checked.
    if (c.interruptedBefore) {
      logic.setPayloadSource([this]() -> std::optional<tPayload> {
        return tPayload{m_image.data(), uint32_t(m_image.size())};
      });
      ASSERT_TRUE(logic.scanForDevice());
      VTRUpdaterUpgradeLogic::ResultCell result{99};
      ASSERT_TRUE(logic.startUpdate(result));
      for (int i = 0; i < 2000 && result.load() == 0; ++i)
        std::this_thread::sleep_for(5ms);
      ASSERT_EQ(result.load(), -2);
      m_server->synchronize();
    }
    ASSERT_TRUE(logic.scanForDevice());
    // When the unit leaves, the logic closes the device; otherwise the device stays open.
    EXPECT_EQ(logic.leaveUpdateModeWhenUpToDate(), c.left);
    EXPECT_EQ(logic.device().isOpen(), !c.left);
    // Five seconds of virtual time let the unit restart before its mode is read.
    m_clock->advance(5s);
    EXPECT_EQ(m_server->unitStatus(index).dfuMode, c.dfuMode && !c.left);
  }
}

// The window's scan sends an up-to-date unit out of update mode, yet the version and serial shown
// come from before it left.
TEST_F(UpgradeLogic, TheWindowSendsAnUpToDateUnitBackFromUpdateMode)
{
  const size_t index = plug(unit("VTR61-0510", 0x0187, true));
  UpdaterAppInfo app(*m_logic);
  ASSERT_TRUE(app.scan());
  Bridge2::USBDeviceInfo info;
  std::string installed, updater;
  bool available = true;
  app.getDeviceInfo(info, installed, updater, available);
  EXPECT_EQ(installed, "1.8.7");
  EXPECT_FALSE(available);
  EXPECT_EQ(info.serialNumber, "VTR61-0510") << "the identity is read before the unit goes";
  m_clock->advance(5s);
  EXPECT_FALSE(m_server->unitStatus(index).dfuMode);
}

} // namespace
} // namespace Kelo::AppTests
