// Whole downloads through the driver into a simulated controller: the image check, the reboot
// with the release found in the image, and the faults of the transfer. Runs in virtual time.

#include "driver/Dfu.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "driver/VendorIds.h"
#include "orbis/VirtualClock.h"
#include "tests/support/SimFixture.h"
#include "tests/tools/vtr-device-sim/DfuTestHost.h"
#include "tools/vtr-device-sim/SimulatorClock.h"

namespace Kelo::DeviceSimTests {
namespace {

using namespace TestSupport;
using namespace Driver;
using namespace std::chrono_literals;
using DeviceSim::UnitConfig;

// Each test plugs a unit that starts in DFU mode with release 0x0180 and downloads a 256 KiB ext4
// image whose release file says 1.8.7.
class SimDownload : public VirtualTimeSimFixture {
protected:
  void SetUp() override
  {
    VirtualTimeSimFixture::SetUp();
    // The ASSERT in SetUp stops the test before its body if the image does not have the expected
    // size.
    m_image = makeExt4Image(m_folder.path(), "1.8.7");
    ASSERT_EQ(m_image.size(), 256u * 1024);
  }
  static UnitConfig dfuUnit()
  {
    UnitConfig config;
    config.serial = "VTR61-0007";
    // Release 0x0180 differs from the image's 0x0187, so the unit's release after the reboot shows
    // whether it was taken from the image.
    config.release = 0x0180;
    config.startInDfuMode = true;
    return config;
  }
  std::vector<uint8_t> m_image;
};

TEST_F(SimDownload, UnitRebootsWithTheReleaseInsideTheImage)
{
  struct tCase {
    bool tolerant;
    uint16_t transferSize;
  };
  // A device that is not tolerant ends by leaving the bus or waiting for a reset, while a tolerant
  // one returns to dfuIDLE. The 1000-byte size makes the last block short: 263 blocks, the last
  // holding 144 bytes.
  for (const tCase c : {tCase{false, 4096}, tCase{true, 4096}, tCase{false, 1000}}) {
    SCOPED_TRACE(std::string(c.tolerant ? "tolerant" : "not tolerant") + ", transfer size " +
                 std::to_string(c.transferSize));
    UnitConfig config = dfuUnit();
    config.dfu.manifestationTolerant = c.tolerant;
    config.dfu.transferSize = c.transferSize;
    // The host honours the 7 ms poll timeout, so no poll in the log should be flagged as early.
    config.dfu.pollTimeoutMs = 7;
    const size_t unit = plug(config);
    auto handle = open(unit);
    ASSERT_TRUE(handle);
    const auto result = downloadImage(*handle, m_image, {c.transferSize, true});
    ASSERT_TRUE(result.ok) << "error " << result.error << " status " << int(result.bStatus) << " state "
                           << int(result.bState);
    // A tolerant device stays in dfuIDLE after manifestation, so the host must ask it to leave DFU
    // mode.
    if (c.tolerant) {
      std::vector<uint8_t> reply;
      EXPECT_EQ(request(*handle, kRequestDfuLeave, reply), kErrorSuccess);
    }
    // The handle is closed before the virtual clock runs through the reboot.
    handle.reset();
    m_clock->sleepFor(config.rebootDelay, false);

    const auto status = m_server->unitStatus(unit);
    ASSERT_TRUE(status.plugged);
    EXPECT_FALSE(status.dfuMode);
    const auto interface = interfaceOf(unit, eInterfaceClass::eKeloDfu);
    ASSERT_TRUE(interface);
    EXPECT_EQ(interface->productId, kVantor61ProductId);
    // 0x0187 comes from the image, not from the 0x0180 the unit was configured with.
    EXPECT_EQ(interface->release, 0x0187);
    EXPECT_EQ(interface->dfuProtocol, Dfu::kProtocolRunTime);
    auto back = open(unit);
    ASSERT_TRUE(back);
    EXPECT_EQ(readSerial(*back), "VTR61-0007");

    // The request log shows a well-behaved host: blocks in order, polls on time, the empty block last.
    const auto log = m_server->requestLog(unit);
    // Ceiling division: 262144 bytes make 64 blocks at 4096 and 263 at 1000.
    const uint32_t blocks = static_cast<uint32_t>((m_image.size() + c.transferSize - 1) / c.transferSize);
    uint32_t next = 0;
    bool emptyBlockSeen = false;
    for (const auto& record : log) {
      EXPECT_FALSE(record.early);
      if (record.request != Dfu::eRequest::eDnload)
        continue;
      EXPECT_FALSE(emptyBlockSeen) << "a block after the empty one";
      if (record.setup.wLength == 0) {
        emptyBlockSeen = true;
        // The empty block carries the number after the last data block, the same as blocks.
        EXPECT_EQ(record.setup.wValue, blocks);
      } else {
        EXPECT_EQ(record.setup.wValue, next++);
      }
    }
    EXPECT_EQ(next, blocks);
    EXPECT_TRUE(emptyBlockSeen);
    // The size in the event is 256 * 1024.
    EXPECT_TRUE(m_server->waitForEvent("event=image result=ok size=262144 release=1.8.7", 1s));
  }
}

TEST_F(SimDownload, ImageThatFailsTheCheckKeepsTheUnitInDfuMode)
{
  const size_t unit = plug(dfuUnit());
  auto handle = open(unit);
  ASSERT_TRUE(handle);
  const auto image = makeExt4Image(m_folder.path(), std::nullopt);
  // Default options: a 4096-byte transfer size, with the poll timeout honoured.
  const auto result = downloadImage(*handle, image, {});
  EXPECT_FALSE(result.ok);
  // Every request went through; the failure comes from the device's status, eErrVerify, reported
  // in dfuERROR.
  EXPECT_EQ(result.error, kErrorSuccess);
  EXPECT_EQ(result.bStatus, static_cast<uint8_t>(Dfu::eStatus::eErrVerify));
  EXPECT_EQ(result.bState, static_cast<uint8_t>(Dfu::eState::eDfuError));
  std::vector<uint8_t> reply;
  EXPECT_EQ(request(*handle, kRequestDfuLeave, reply), kErrorSuccess);
  // Even 60 s after the request to leave, a unit whose image failed the check stays in DFU mode
  // with its old release.
  m_clock->sleepFor(60s, false);
  const auto status = m_server->unitStatus(unit);
  EXPECT_TRUE(status.plugged);
  EXPECT_TRUE(status.dfuMode);
  EXPECT_EQ(status.release, 0x0180);
  EXPECT_TRUE(m_server->waitForEvent("event=image result=error status=7", 1s));
}

TEST_F(SimDownload, FaultsDuringTheTransfer)
{
  {
    SCOPED_TRACE("error status at block 3");
    UnitConfig config = dfuUnit();
    // Blocks 0 to 2 are acknowledged, so blocksSent is 3, and block 3 ends in eErrWrite.
    config.dfu.errorAtBlock = 3;
    const size_t unit = plug(config);
    auto handle = open(unit);
    const auto result = downloadImage(*handle, m_image, {});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.blocksSent, 3u);
    EXPECT_EQ(result.bStatus, static_cast<uint8_t>(Dfu::eStatus::eErrWrite));
    EXPECT_EQ(result.bState, static_cast<uint8_t>(Dfu::eState::eDfuError));
  }
  {
    SCOPED_TRACE("the image file cannot be made");
    UnitConfig config = dfuUnit();
    config.serial = "NOFOLDER";
    // The output folder does not exist, so the sink cannot create its file and no block is
    // acknowledged.
    config.imageOut = m_folder.path() / "no-such-folder" / "image.ext4";
    const size_t unit = plug(config);
    auto handle = open(unit);
    const auto result = downloadImage(*handle, m_image, {});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.blocksSent, 0u);
    EXPECT_TRUE(m_server->waitForEvent("event=image result=write-failed reason=\"cannot make the image file in " +
                                           (m_folder.path() / "no-such-folder").string() +
                                           ": No such file or directory\"",
                                       1s));
  }
  {
    SCOPED_TRACE("disconnect at block 5");
    UnitConfig config = dfuUnit();
    config.serial = "GONE";
    // Five blocks are acknowledged before the unit leaves the bus, which the driver reports as
    // kErrorDeviceNotConnected.
    config.dfu.disconnectAtBlock = 5;
    const size_t unit = plug(config);
    auto handle = open(unit);
    const auto result = downloadImage(*handle, m_image, {});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.blocksSent, 5u);
    EXPECT_EQ(result.error, kErrorDeviceNotConnected);
    EXPECT_FALSE(m_server->unitStatus(unit).plugged);
  }
  {
    SCOPED_TRACE("strict device and a host that polls too early");
    UnitConfig config = dfuUnit();
    config.dfu.strict = true;
    // A strict device with a 50 ms poll timeout meets a host that polls at once. The early
    // GETSTATUS gets no answer, and the driver reports that as kErrorWaitTimeout.
    config.dfu.pollTimeoutMs = 50;
    const size_t unit = plug(config);
    auto handle = open(unit);
    const auto result = downloadImage(*handle, m_image, {4096, false});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, kErrorWaitTimeout);
    const auto log = m_server->requestLog(unit);
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back().early);
    EXPECT_EQ(log.back().outcome, DeviceSim::DfuStateMachine::eOutcome::eNoAnswer);
  }
}

TEST_F(SimDownload, RebootFaults)
{
  UnitConfig config = dfuUnit();
  // The unit comes back with rebootRelease 0x0201 instead of the image's 0x0187.
  config.dfu.rebootRelease = 0x0201;
  config.rebootDelay = 30s;
  const size_t unit = plug(config);
  auto handle = open(unit);
  ASSERT_TRUE(downloadImage(*handle, m_image, {}).ok);
  // With a 30 s reboot delay the unit is still off the bus after 29 s and returns in the last
  // second.
  m_clock->sleepFor(29s, false);
  EXPECT_FALSE(m_server->unitStatus(unit).plugged);
  m_clock->sleepFor(1s, false);
  const auto interface = interfaceOf(unit, eInterfaceClass::eKeloIap);
  ASSERT_TRUE(interface);
  EXPECT_EQ(interface->release, 0x0201);
}

TEST_F(SimDownload, LeavingDfuModeWithoutADownloadRunsTheInstalledFirmware)
{
  const size_t unit = plug(dfuUnit());
  auto handle = open(unit);
  std::vector<uint8_t> reply;
  ASSERT_EQ(request(*handle, kRequestDfuLeave, reply), kErrorSuccess);
  // The default reboot delay of a fresh config is enough for the unit to return in run-time mode.
  m_clock->sleepFor(dfuUnit().rebootDelay, false);
  const auto interface = interfaceOf(unit, eInterfaceClass::eKeloIap);
  ASSERT_TRUE(interface);
  // Without a download the unit keeps its installed release and run-time product id.
  EXPECT_EQ(interface->release, 0x0180);
  EXPECT_EQ(interface->productId, kVantor61ProductId);
}

TEST_F(SimDownload, TransferSizesTheUpdaterMustRefuseAreReportedAsGiven)
{
  // 0 and 8192 are transfer sizes the updater has to refuse, so the simulator must report them
  // unchanged rather than clamp them.
  for (uint16_t size : {uint16_t{0}, uint16_t{8192}}) {
    UnitConfig config = dfuUnit();
    config.dfu.transferSize = size;
    const size_t unit = plug(config);
    auto handle = open(unit);
    ASSERT_TRUE(handle);
    std::vector<uint8_t> reply;
    ASSERT_EQ(request(*handle, kRequestDfuInfo, reply, 7), kErrorSuccess);
    // Bytes 4 and 5 of the reply form a little-endian 16-bit value that must equal the configured
    // size.
    EXPECT_EQ(reply[4] | reply[5] << 8, size);
  }
}

} // namespace
} // namespace Kelo::DeviceSimTests
