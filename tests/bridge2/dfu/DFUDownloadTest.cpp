// DFUDevice against simulated controllers through the real driver code, in virtual time: block
// numbering, short and empty blocks, status polling, the transfer-size limits and the
// manifestation wait.
#include "bridge2/DFUDevice.h"
#include "bridge2/DeviceCatalog.h"
#include "bridge2/USBDeviceFactory.h"
#include "driver/VendorIds.h"
#include "orbis/DebugOutput.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Kelo::AppTests {
namespace {

using namespace std::chrono_literals;
using Driver::Dfu::eRequest;

// One DNLOAD as the unit logged it: wValue as the block number and wLength as its size. The
// equality and stream operators let gtest compare whole sequences and print a mismatch as
// number:length.
struct tBlock {
  uint16_t number;
  uint16_t length;
  friend bool operator==(const tBlock&, const tBlock&) = default;
  friend std::ostream& operator<<(std::ostream& out, const tBlock& b) { return out << b.number << ":" << b.length; }
};

// Each test plugs units into the fixture's server, drives m_device against them, and reads the
// unit's request log to check what arrived and when.
class DFUDownload : public TestSupport::VirtualTimeSimFixture {
protected:
  // Opens the unit's DFU interface as the upgrade logic does.
  void openUnit(size_t index)
  {
    const auto interface = interfaceOf(index, Driver::eInterfaceClass::eKeloDfu);
    // An ASSERT in this helper returns only from the helper, so the calling test carries on after
    // a failed open.
    ASSERT_TRUE(interface);
    ASSERT_TRUE(m_device.openForDFU(Bridge2::USBDeviceOSHandle(interface->path)));
  }
  std::vector<tBlock> blocks(size_t index)
  {
    std::vector<tBlock> result;
    // DNLOAD records are kept in log order, so block order is checked as well.
    for (const auto& record : m_server->requestLog(index))
      if (record.request == eRequest::eDnload)
        result.push_back({record.setup.wValue, record.setup.wLength});
    return result;
  }
  // Every unit here has the same serial and release; only the DFU transfer size and manifestation
  // tolerance vary.
  static DeviceSim::UnitConfig dfuUnit(uint16_t transferSize, bool tolerant = false)
  {
    DeviceSim::UnitConfig config = unit("VTR61-0777", 0x0180, true);
    config.dfu.transferSize = transferSize;
    config.dfu.manifestationTolerant = tolerant;
    return config;
  }

  Bridge2::DFUDevice m_device;
};

TEST_F(DFUDownload, TransferSizeLimits)
{
  std::vector<std::string> reports;
  Orbis::setDebugOutputCapture([&](std::string_view text) { reports.emplace_back(text); });
  // 8192 is over the limit: the download is refused with bStatus 14, errUNKNOWN in DFU numbering,
  // and exactly one report.
  openUnit(plug(dfuUnit(8192)));
  const uint8_t image[16] = {};
  Bridge2::DFUStatus status;
  EXPECT_FALSE(m_device.download(image, sizeof image, status));
  EXPECT_EQ(status.bStatus, 14);
  Orbis::setDebugOutputCapture({});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "DFUDevice: Unsupported wTransferSize (8192)\n");

  struct tCase {
    const uint8_t* image;
    uint32_t size;
    uint8_t expected;
  };
  // A null image or a zero size is refused with bStatus 1, errTARGET in DFU numbering.
  for (const tCase c : {tCase{nullptr, 16, 1}, tCase{image, 0, 1}}) {
    EXPECT_FALSE(m_device.download(c.image, c.size, status));
    EXPECT_EQ(status.bStatus, c.expected);
  }
}

TEST_F(DFUDownload, LargestTransferSizeIsAccepted)
{
  const auto image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7");
  // 8191 is the largest accepted size; bytesReceived equal to the image size shows the whole image
  // arrived.
  const size_t index = plug(dfuUnit(8191));
  openUnit(index);
  Bridge2::DFUStatus status;
  EXPECT_TRUE(m_device.download(image.data(), uint32_t(image.size()), status)) << int(status.bStatus);
  EXPECT_EQ(m_server->unitStatus(index).bytesReceived, image.size());
}

TEST_F(DFUDownload, BlockNumbersAndLengths)
{
  struct tCase {
    const char* name;
    uint16_t transferSize;
    uint32_t size;
    std::vector<tBlock> expected;
  };
  // Ten bytes in fours give blocks 0 and 1 of 4 and block 2 of 2, then an empty block that reuses
  // number 2. Twelve bytes end on a full block, so the empty block takes the next number, 3. Five
  // bytes in one 64-byte block give block 0 and then an empty block 0.
  const tCase cases[] = {
      {"ten bytes in fours", 4, 10, {{0, 4}, {1, 4}, {2, 2}, {2, 0}}},
      {"exact multiple: no short block", 4, 12, {{0, 4}, {1, 4}, {2, 4}, {3, 0}}},
      {"less than one block: the empty block keeps its number", 64, 5, {{0, 5}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t index = plug(dfuUnit(c.transferSize));
    openUnit(index);
    std::vector<uint8_t> image(c.size, 0x5A);
    Bridge2::DFUStatus status;
    // Such images are no file systems: the unit refuses them after the last block.
    m_device.download(image.data(), c.size, status);
    EXPECT_EQ(blocks(index), c.expected);
    // Closed so that the next case opens its own newly plugged unit.
    m_device.close();
  }
}

TEST_F(DFUDownload, BusyDeviceIsPolledAtMostEverySecond)
{
  const auto image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7");
  DeviceSim::UnitConfig config = dfuUnit(4096);
  // The unit announces a 5000 ms poll timeout, but the host polls a busy unit once a second.
  config.dfu.pollTimeoutMs = 5000;
  const size_t index = plug(config);
  openUnit(index);
  Bridge2::DFUStatus status;
  EXPECT_TRUE(m_device.download(image.data(), uint32_t(image.size()), status));

  // Between a DNLOAD and the poll that finds the device idle again, polls come 1000 ms apart.
  const auto log = m_server->requestLog(index);
  // previous is reset by each DNLOAD, so each busy poll is timed from the block or from the busy
  // poll before it. Exact equality to 1000 ms holds because time is virtual.
  std::optional<Orbis::IClock::time_point> previous;
  int busyPolls = 0;
  for (const auto& record : log) {
    if (record.request == eRequest::eDnload) {
      previous = record.time;
    } else if (record.request == eRequest::eGetStatus && previous && record.before == Driver::Dfu::eState::eDfuDnbusy) {
      EXPECT_EQ(record.time - *previous, 1000ms);
      previous = record.time;
      ++busyPolls;
    }
  }
  EXPECT_GE(busyPolls, 4) << "5000 ms of busy take five polls a second apart";
}

TEST_F(DFUDownload, StrictUnitWithALongPollTimeoutIsAskedAgainWhenItHasPassed)
{
  // 1500 ms announced: the host's poll after a second comes early, and this unit leaves early
  // polls unanswered; the host must take that as "still busy", not as a failed block.
  const auto image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7");
  DeviceSim::UnitConfig config = dfuUnit(8191);
  // With 1500 ms announced, the poll after one second is early, and a strict unit leaves it
  // unanswered.
  config.dfu.pollTimeoutMs = 1500;
  config.dfu.strict = true;
  const size_t index = plug(config);
  openUnit(index);
  Bridge2::DFUStatus status;
  EXPECT_TRUE(m_device.download(image.data(), uint32_t(image.size()), status)) << int(status.bStatus);
  EXPECT_EQ(m_server->unitStatus(index).bytesReceived, image.size());

  // Each block's early poll went unanswered, and the one poll after it was answered.
  int unanswered = 0;
  bool previousUnanswered = false;
  for (const auto& record : m_server->requestLog(index)) {
    if (record.request != eRequest::eGetStatus)
      continue;
    const bool thisUnanswered = record.outcome == DeviceSim::DfuStateMachine::eOutcome::eNoAnswer;
    // An unanswered poll must be followed by an answered one; two in a row would mean the host
    // asked early again instead of waiting out the timeout.
    EXPECT_FALSE(previousUnanswered && thisUnanswered) << "asked early twice in a row";
    unanswered += thisUnanswered;
    previousUnanswered = thisUnanswered;
  }
  EXPECT_GT(unanswered, 0);
}

TEST_F(DFUDownload, FailedStateReadAfterTheEmptyBlockGivesErrUnknown)
{
  const auto image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7");
  DeviceSim::UnitConfig config = dfuUnit(4096);
  // Only the first GETSTATE goes unanswered; the download must still fail with bStatus 14.
  config.noAnswer.when = DeviceSim::tNoAnswerFault::eWhen::eOnce;
  config.noAnswer.request = eRequest::eGetState;
  openUnit(plug(config));
  Bridge2::DFUStatus status;
  EXPECT_FALSE(m_device.download(image.data(), uint32_t(image.size()), status));
  EXPECT_EQ(status.bStatus, 14);
}

TEST_F(DFUDownload, DeviceErrorStatusIsPassedUp)
{
  const auto image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7");
  DeviceSim::UnitConfig config = dfuUnit(1024);
  config.dfu.errorAtBlock = 3;
  config.dfu.errorStatus = Driver::Dfu::eStatus::eErrWrite;
  const size_t index = plug(config);
  openUnit(index);
  Bridge2::DFUStatus status;
  EXPECT_FALSE(m_device.download(image.data(), uint32_t(image.size()), status));
  // bStatus 3 is errWRITE in DFU numbering, the status this unit was set to report.
  EXPECT_EQ(status.bStatus, 3);
  EXPECT_EQ(blocks(index).size(), 4u) << "the download stops at the first failure";
}

TEST_F(DFUDownload, NonTolerantUnitIsFoundAgainInRunTimeMode)
{
  const auto image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7");
  const size_t index = plug(dfuUnit(4096, false));
  openUnit(index);
  Bridge2::DFUStatus status;
  ASSERT_TRUE(m_device.download(image.data(), uint32_t(image.size()), status));
  // A unit that is not manifestation tolerant ends in dfuMANIFEST-WAIT-RESET, and the device is
  // reopened in run-time mode. Revision 0x0187 matches the 1.8.7 image, not the 0x0180 the unit
  // was plugged with.
  EXPECT_EQ(status.state(), Driver::Dfu::eState::eDfuManifestWaitReset);
  EXPECT_TRUE(m_device.isOpen());
  EXPECT_EQ(m_device.protocol(), Driver::Dfu::kProtocolRunTime) << "reopened in run-time mode";
  EXPECT_EQ(m_device.info().revision, 0x0187);
  const auto resets = [&] {
    // Counts the server's event lines that contain event=reset.
    const auto events = m_server->events();
    return std::count_if(events.begin(), events.end(),
                         [](const std::string& line) { return line.find("event=reset") != std::string::npos; });
  };
  const auto resetsBefore = resets();
  EXPECT_TRUE(m_device.leaveDFUMode());
  // Waits for the server to finish handling the call, so that any reset it caused is logged before
  // counting.
  m_server->synchronize();
  EXPECT_EQ(resets(), resetsBefore) << "no reset is sent to a unit in run-time mode";

  // In DFU mode the same call resets the unit back into run-time mode.
  const size_t second = plug(unit("VTR61-0778", 0x0180, true));
  Bridge2::DFUDevice inDfuMode;
  const auto interface = interfaceOf(second, Driver::eInterfaceClass::eKeloDfu);
  ASSERT_TRUE(interface);
  ASSERT_TRUE(inDfuMode.openForDFU(Bridge2::USBDeviceOSHandle(interface->path)));
  EXPECT_TRUE(inDfuMode.leaveDFUMode());
  m_server->synchronize();
  EXPECT_EQ(resets(), resetsBefore + 1);
}

TEST_F(DFUDownload, ReopenIsImmediateWhenAlreadyInDFUMode)
{
  const size_t index = plug(dfuUnit(4096));
  openUnit(index);
  // For a unit already in DFU mode, reopenInDFUMode neither sleeps in virtual time nor sends any
  // request.
  const auto sleptBefore = m_clock->slept();
  const size_t requestsBefore = m_server->requestLog(index).size();
  EXPECT_TRUE(m_device.reopenInDFUMode());
  EXPECT_EQ(m_clock->slept(), sleptBefore);
  EXPECT_EQ(m_server->requestLog(index).size(), requestsBefore);
}

} // namespace
} // namespace Kelo::AppTests
