// DFUDevice after something went wrong, against simulated controllers in virtual time: bringing a
// unit that an interrupted session left behind back to dfuIDLE, and waits for a unit that keeps
// saying it is busy or manifesting, each ending at its bound.
#include "bridge2/DFUDevice.h"
#include "driver/RequestCodes.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestImages.h"

#include <gtest/gtest.h>

#include <functional>

namespace Kelo::AppTests {
namespace {

using namespace std::chrono_literals;
using Driver::Dfu::eRequest;
using Driver::Dfu::eState;

// Each case plugs a fresh unit and opens it through openUnit into the one shared m_device, which
// it closes at its end so the next case can open it again.
class DFURecovery : public TestSupport::VirtualTimeSimFixture {
protected:
  // Opens the unit's DFU-class interface in m_device; a failed ASSERT returns only from this
  // helper, so a caller that goes on finds m_device unopened.
  void openUnit(size_t index)
  {
    const auto interface = interfaceOf(index, Driver::eInterfaceClass::eKeloDfu);
    ASSERT_TRUE(interface);
    ASSERT_TRUE(m_device.openForDFU(Bridge2::USBDeviceOSHandle(interface->path)));
  }
  // The DFU requests the unit saw from the `from`th on.
  std::vector<eRequest> requestsSince(size_t index, size_t from)
  {
    std::vector<eRequest> requests;
    // `auto` drops the reference, so the log is taken as a copy and read from `from` on; a `from`
    // at or beyond its size gives an empty list.
    const auto log = m_server->requestLog(index);
    for (size_t i = from; i < log.size(); ++i)
      requests.push_back(log[i].request);
    return requests;
  }
  static DeviceSim::UnitConfig dfuUnit()
  {
    DeviceSim::UnitConfig config = unit("VTR61-0880", 0x0180, true);
    // The unit announces no poll time-out, which by the DFUWaitBound cases gives the 30 s floor as
    // the bound of any wait.
    config.dfu.pollTimeoutMs = 0;
    return config;
  }

  // Shared by openUnit and the tests; only one unit is open in it at a time.
  Bridge2::DFUDevice m_device;
};

// What an earlier session may have left, made with the driver's requests on a handle of its own.
uint32_t dnload(Driver::DeviceHandle& handle, uint16_t number, uint16_t length)
{
  // A DNLOAD header with block number and length and no data after it; its error code goes back
  // unused, since the callers want only the state it leaves.
  Driver::tDfuBlock block;
  block.wBlockNum = number;
  block.wLength = length;
  uint32_t returned = 0;
  return handle.ioControl(Driver::kRequestDfuDnload, &block, sizeof block, nullptr, 0, returned);
}
uint32_t poll(Driver::DeviceHandle& handle)
{
  // A 6-byte GETSTATUS, which the case "a block polled" relies on to move the unit past the sync
  // state.
  std::vector<uint8_t> reply;
  return TestSupport::request(handle, Driver::kRequestDfuGetStatus, reply, 6);
}

// The bound is four times the announced milliseconds, kept between 30 s and 300 s: 7500 gives 30
// 000 ms, exactly the floor; 10000 gives 40 s; 65535 gives 262 140 ms; 75000 gives 300 000 ms,
// exactly the ceiling; 0xFFFFFF is capped.
TEST(DFUWaitBound, FourTimesTheAnnouncedTimeWithinHalfAMinuteAndFiveMinutes)
{
  const std::pair<uint32_t, std::chrono::milliseconds> cases[] = {
      {0, 30s}, {1000, 30s}, {7500, 30s}, {10000, 40s}, {65535, 262140ms}, {75000, 300s}, {0xFFFFFF, 300s}};
  for (const auto& [announced, bound] : cases)
    EXPECT_EQ(Bridge2::DFUDevice::waitBound(announced), bound) << announced;
}

TEST_F(DFURecovery, LeftoversOfAnInterruptedSessionEndInIdle)
{
  struct tCase {
    const char* left;
    std::function<void(Driver::DeviceHandle&)> make;
    std::vector<eRequest> recovery;
  };
  const auto G = eRequest::eGetState, A = eRequest::eAbort, C = eRequest::eClrStatus;
  // Each case gives the state left, how the earlier handle made it, and the exact requests
  // recoverToIdle must send: GETSTATE first, ABORT where a download was under way, CLRSTATUS where
  // an error must be cleared, and a GETSTATE after each of these.
  const tCase cases[] = {
      {"dfuIDLE", [](auto&) {}, {G}},
      {"dfuERROR after a refused request", [](auto& h) { dnload(h, 0, 0); }, {G, C, G}},
      {"dfuDNLOAD-SYNC, a block not yet polled", [](auto& h) { dnload(h, 0, 4096); }, {G, A, G, C, G}},
      {"dfuDNLOAD-IDLE, a block polled", [](auto& h) { dnload(h, 0, 4096), poll(h); }, {G, A, G}},
      {"dfuMANIFEST-SYNC, the empty block sent",
       [](auto& h) { dnload(h, 0, 4096), poll(h), dnload(h, 1, 0); },
       {G, A, G, C, G}},
  };
  // Built once; a download of it ends every case to show the recovered unit is usable.
  const auto image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7");
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    DeviceSim::UnitConfig config = dfuUnit();
    // Serials VTR61-0800, -0801 and so on, one fresh unit per case, so no state carries over.
    config.serial = "VTR61-080" + std::to_string(serial++);
    const size_t index = plug(config);
    {
      // The earlier handle lives only in this block, so it is closed before openUnit opens the
      // unit again, as after an interrupted session.
      auto earlier = open(index);
      ASSERT_TRUE(earlier);
      c.make(*earlier);
    }
    openUnit(index);
    // Counted after opening, so only recoverToIdle's requests are compared, not those of make or
    // of openForDFU.
    const size_t before = m_server->requestLog(index).size();
    eState state{};
    EXPECT_TRUE(m_device.recoverToIdle(state));
    EXPECT_EQ(state, eState::eDfuIdle);
    EXPECT_EQ(requestsSince(index, before), c.recovery);
    Bridge2::DFUStatus status;
    EXPECT_TRUE(m_device.download(image.data(), uint32_t(image.size()), status)) << "a download goes through";
    m_device.close();
  }
}

TEST_F(DFURecovery, UnitThatCannotBeBroughtToIdle)
{
  DeviceSim::UnitConfig runTime = unit("VTR61-0881", 0x0180);
  openUnit(plug(runTime));
  eState state{};
  // The unit reports appIDLE; recoverToIdle gives false and hands back that state, not dfuIDLE.
  EXPECT_FALSE(m_device.recoverToIdle(state));
  EXPECT_EQ(state, eState::eAppIdle);
}

TEST_F(DFURecovery, WaitsEndAtTheirBound)
{
  struct tCase {
    const char* wait;
    std::function<void(DeviceSim::UnitConfig&)> fault;
    uint8_t bStatus;
    eState bState;
    std::chrono::milliseconds bound; // waitBound of the announced time
    std::chrono::milliseconds step;  // the wait notices the bound at its next step
  };
  // bound is waitBound of the announced time: 20 000 ms gives 80 s, wDetachTimeOut 65535 gives 262
  // 140 ms, and the rest announce 0 and get 30 s. step is how often the wait checks, so it ends
  // between bound and bound + step, with 1 s slack.
  const tCase cases[] = {
      {"busy forever, announcing 0 ms", [](auto& c) { c.dfu.busyForeverAtBlock = 0; }, 0, eState::eDfuDnbusy, 30s,
       10ms},
      {"busy forever, announcing 20 s", [](auto& c) { c.dfu.busyForeverAtBlock = 0, c.dfu.pollTimeoutMs = 20000; }, 0,
       eState::eDfuDnbusy, 80s, 1s},
      {"manifesting forever, tolerant",
       [](auto& c) { c.dfu.manifestForever = true, c.dfu.manifestationTolerant = true; }, 14, eState::eDfuManifest, 30s,
       1s},
      {"manifesting forever, restarting unit", [](auto& c) { c.dfu.manifestForever = true; }, 14, eState::eDfuManifest,
       30s, 10s},
      {"never back after restarting, wDetachTimeOut 65535 ms",
       [](auto& c) { c.dfu.detachTimeoutMs = 65535, c.rebootDelay = std::chrono::hours(1); }, 14, eState::eDfuManifest,
       262140ms, 10s},
  };
  const auto image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7");
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait);
    DeviceSim::UnitConfig config = dfuUnit();
    config.serial = "VTR61-090" + std::to_string(serial++);
    c.fault(config);
    openUnit(plug(config));
    Bridge2::DFUStatus status;
    const auto started = m_clock->now();
    // Must fail: each fault keeps the unit from ever finishing.
    EXPECT_FALSE(m_device.download(image.data(), uint32_t(image.size()), status));
    // Measured on the fixture's clock, so the long bounds take no real time.
    const auto waited = m_clock->now() - started;
    EXPECT_EQ(status.bStatus, c.bStatus);
    EXPECT_EQ(status.state(), c.bState);
    EXPECT_GE(waited, c.bound);
    EXPECT_LE(waited, c.bound + c.step + 1s);
    m_device.close();
  }
}

} // namespace
} // namespace Kelo::AppTests
