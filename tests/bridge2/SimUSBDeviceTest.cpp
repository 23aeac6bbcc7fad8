// USBDevice against a simulated controller through the real driver code: identity at open time,
// control transfers, driver requests with their error codes, time-outs, per-thread contexts.

#include "bridge2/USBDevice.h"
#include "bridge2/linux/USBDeviceOSImpl.h"
#include "driver/Dfu.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "driver/VendorIds.h"
#include "orbis/DebugOutput.h"
#include "orbis/Diagnostics.h"
#include "tests/support/SimFixture.h"

#include <atomic>
#include <thread>
#include <vector>

namespace Kelo::Bridge2Tests {
namespace {

using namespace TestSupport;
using namespace Driver;
using namespace std::chrono_literals;
using Bridge2::USBControlRequest;
using DeviceSim::UnitConfig;

// Exposes the protected deviceIoControl and the OS layer's per-thread context count, and counts
// onOpened calls, so the tests can check each open and each request path directly.
class TestDevice : public Bridge2::USBDevice {
public:
  using USBDevice::deviceIoControl;
  size_t contexts() { return impl().threadContextCount(); }
  int m_opened = 0;

protected:
  void onOpened() override { ++m_opened; }
};

using SimUSBDevice = SimFixture;

TEST_F(SimUSBDevice, OpenReadsTheIdentityAndCloseForgetsThePath)
{
  UnitConfig config;
  config.serial = "VTR61-0042";
  config.release = 0x0180;
  config.product = std::string(99, 'P'); // a string descriptor with bLength 200
  const std::string path = pathOf(plug(config));
  ASSERT_FALSE(path.empty());

  TestDevice device;
  ASSERT_TRUE(device.open(path));
  EXPECT_TRUE(device.isOpen());
  EXPECT_EQ(device.path(), path);
  EXPECT_EQ(device.m_opened, 1);
  const auto& info = device.info();
  EXPECT_EQ(info.vendorId, kVendorId);
  EXPECT_EQ(info.productId, kVantor61ProductId);
  EXPECT_EQ(info.revision, 0x0180);
  EXPECT_EQ(info.manufacturer, "Kelo");
  EXPECT_EQ(info.product, std::string(99, 'P'));
  EXPECT_EQ(info.serialNumber, "VTR61-0042");

  device.close();
  EXPECT_FALSE(device.isOpen());
  EXPECT_TRUE(device.path().empty());
  // Once closed, requests fail with kErrorInvalidHandle instead of reaching the unit.
  EXPECT_EQ(device.deviceIoControl(kRequestDfuGetState, nullptr, 0, nullptr, 0), kErrorInvalidHandle);

  ASSERT_TRUE(device.open(path)) << "a device reopens";
  EXPECT_EQ(device.m_opened, 2);

  TestDevice missing;
  // A well-formed path naming a socket that is not on the bus: open fails and leaves the object
  // empty, without calling onOpened.
  EXPECT_FALSE(missing.open(R"(\\?\usb#vid_ce1a&pid_4c50&rev_0180#sim.absent#{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9})"));
  EXPECT_FALSE(missing.isOpen());
  EXPECT_TRUE(missing.path().empty());
  EXPECT_EQ(missing.m_opened, 0);
}

TEST_F(SimUSBDevice, ControlTransfersCarryTheirHeaderAndData)
{
  UnitConfig config;
  config.startInDfuMode = true;
  const size_t unit = plug(config);
  TestDevice device;
  ASSERT_TRUE(device.open(pathOf(unit)));
  // By the USB bmRequestType bits, 0x21 is a class request to an interface, host to device, and
  // 0xA1 is the same from device to host.
  constexpr uint8_t kClassOut = 0x21, kClassIn = 0xA1, kDfuInterface = 0;

  // Host to device with wLength 0: the header alone (the driver refuses an input of any other
  // size), even with a data pointer.
  uint8_t unused[4] = {};
  // The data pointer is given with wLength 0, and transferred starts at 99, so the checks show
  // that no data is sent and transferred is written back as 0.
  USBControlRequest abort{kClassOut, static_cast<uint8_t>(Dfu::eRequest::eAbort), 0, kDfuInterface, 0, unused, 99};
  EXPECT_EQ(device.controlTransfer(abort), kErrorSuccess);
  EXPECT_EQ(abort.transferred, 0u);

  // Host to device with data: header and block in one input.
  std::vector<uint8_t> block(64, 0x5A);
  USBControlRequest download{
      kClassOut, static_cast<uint8_t>(Dfu::eRequest::eDnload), 0, kDfuInterface, 64, block.data(), 0};
  EXPECT_EQ(device.controlTransfer(download), kErrorSuccess);

  // Device to host: the reply lands in the caller's buffer and its length in transferred.
  uint8_t status[6] = {};
  USBControlRequest getStatus{kClassIn, static_cast<uint8_t>(Dfu::eRequest::eGetStatus), 0, kDfuInterface, 6, status,
                              0};
  EXPECT_EQ(device.controlTransfer(getStatus), kErrorSuccess);
  EXPECT_EQ(getStatus.transferred, 6u);
  // Byte 4 of a DFU GETSTATUS reply is bState; right after a block the unit may still be busy or
  // already idle, so either state is accepted.
  EXPECT_TRUE(status[4] == static_cast<uint8_t>(Dfu::eState::eDfuDnbusy) ||
              status[4] == static_cast<uint8_t>(Dfu::eState::eDfuDnloadIdle))
      << "the block was taken: " << int(status[4]);

  // The log holds only the three transfers sent above, in the order they were issued.
  const auto log = m_server->requestLog(unit);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].request, Dfu::eRequest::eAbort);
  EXPECT_EQ(log[0].setup.wLength, 0);
  EXPECT_EQ(log[0].setup.bmRequestType, kClassOut);
  EXPECT_EQ(log[1].request, Dfu::eRequest::eDnload);
  EXPECT_EQ(log[1].setup.wLength, 64);
  EXPECT_EQ(log[2].setup.bmRequestType, kClassIn);
}

TEST_F(SimUSBDevice, GeneralFailureIsSuccessOnlyForTheReservedRequest)
{
  TestDevice device;
  ASSERT_TRUE(device.open(pathOf(plug(UnitConfig{}))));
  // The reserved request succeeds, while the stalled DFU_ABORT below maps to kErrorGenFailure.
  EXPECT_EQ(device.deviceIoControl(kRequestReserved, nullptr, 0, nullptr, 0), kErrorSuccess);
  // DFU_ABORT is not a request of the run-time state: the device stalls it.
  EXPECT_EQ(device.deviceIoControl(kRequestDfuAbort, nullptr, 0, nullptr, 0), kErrorGenFailure);
  // A code outside the driver's requests is refused with kErrorInvalidFunction.
  EXPECT_EQ(device.deviceIoControl(0x80890000, nullptr, 0, nullptr, 0), kErrorInvalidFunction);
  uint8_t state = 0xFF;
  uint32_t returned = 0;
  EXPECT_EQ(device.deviceIoControl(kRequestDfuGetState, nullptr, 0, &state, 1, &returned), kErrorSuccess);
  EXPECT_EQ(returned, 1u);
  EXPECT_EQ(state, static_cast<uint8_t>(Dfu::eState::eAppIdle));

  uint32_t version = 0;
  ASSERT_TRUE(device.queryVersion(version));
  // The version packs major into the top byte, minor into the next and build into the third,
  // leaving the low byte 0: major 1, minor 2, build 3 give 0x01020300.
  EXPECT_EQ(version,
            uint32_t{kDriverVersionMajor} << 24 | uint32_t{kDriverVersionMinor} << 16 | kDriverVersionBuild << 8);
}

TEST_F(SimUSBDevice, UnansweredRequestTimesOutIsCancelledAndReported)
{
  UnitConfig config;
  // Only the first GETSTATUS goes unanswered; later ones are answered normally.
  config.noAnswer.when = DeviceSim::tNoAnswerFault::eWhen::eOnce;
  config.noAnswer.request = Dfu::eRequest::eGetStatus;
  TestDevice device;
  ASSERT_TRUE(device.open(pathOf(plug(config))));

  std::vector<std::string> reports;
  Orbis::setDebugOutputCapture([&](std::string_view text) { reports.emplace_back(text); });
  // These reporting settings are globals that outlive the test, so they are put back below before
  // the reports are compared.
  Orbis::reportThreshold = 1;
  Orbis::reportChannels = {"USBDevice"};

  uint8_t status[6] = {};
  // returned starts at 77 so the check shows that a time-out writes 0 to it.
  uint32_t returned = 77;
  EXPECT_EQ(device.deviceIoControl(kRequestDfuGetStatus, nullptr, 0, status, 6, &returned), kErrorWaitTimeout);
  EXPECT_EQ(returned, 0u);
  // The server may log the cancel after deviceIoControl has already returned, so the test waits up
  // to two seconds for it.
  EXPECT_TRUE(m_server->waitForEvent("event=cancel", 2s)) << "the device saw the transfer cancelled";
  // The request is not retried, and the next one gets its own answer.
  EXPECT_EQ(device.deviceIoControl(kRequestDfuGetStatus, nullptr, 0, status, 6, &returned), kErrorSuccess);
  EXPECT_EQ(returned, 6u);

  Orbis::setDebugOutputCapture({});
  Orbis::reportThreshold = 2;
  Orbis::reportChannels.clear();
  const std::vector<std::string> expected{"USBDevice: deviceIoControl timed out after 500 ms)\n"};
  EXPECT_EQ(reports, expected);
}

TEST_F(SimUSBDevice, EachThreadGetsOneContext)
{
  TestDevice device;
  ASSERT_TRUE(device.open(pathOf(plug(UnitConfig{}))));
  EXPECT_EQ(device.contexts(), 0u) << "the identity read at open time is issued directly";
  uint8_t state = 0;
  EXPECT_EQ(device.deviceIoControl(kRequestDfuGetState, nullptr, 0, &state, 1), kErrorSuccess);
  EXPECT_EQ(device.deviceIoControl(kRequestDfuGetState, nullptr, 0, &state, 1), kErrorSuccess);
  EXPECT_EQ(device.contexts(), 1u) << "the second request reuses the thread's context";
  // A new thread has no context yet, so its request adds one, taking the count to two.
  std::thread([&] {
    EXPECT_EQ(device.deviceIoControl(kRequestDfuGetState, nullptr, 0, &state, 1), kErrorSuccess);
  }).join();
  EXPECT_EQ(device.contexts(), 2u);
  device.close();
  // The unit plugged above is index 0 on this test's own server.
  ASSERT_TRUE(device.open(pathOf(0)));
  EXPECT_EQ(device.contexts(), 2u) << "closing and reopening keeps the contexts";
}

TEST_F(SimUSBDevice, SeveralThreadsIssueRequestsOnOneDevice)
{
  TestDevice device;
  ASSERT_TRUE(device.open(pathOf(plug(UnitConfig{}))));
  // Four threads of 40 GETSTATUS requests each make 160 concurrent requests on one open device.
  constexpr int kThreads = 4;
  constexpr int kRequests = 40;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRequests; ++i) {
        uint8_t status[6] = {};
        uint32_t returned = 0;
        // Any error, a short reply or a state other than appIDLE counts as a failure; the counter
        // is atomic because every thread increments it.
        if (device.deviceIoControl(kRequestDfuGetStatus, nullptr, 0, status, 6, &returned) != kErrorSuccess ||
            returned != 6 || status[4] != static_cast<uint8_t>(Dfu::eState::eAppIdle))
          ++failures;
      }
    });
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(failures.load(), 0);
  // The main thread sent nothing after open, and the identity read needs no context, so there is
  // exactly one context per worker thread.
  EXPECT_EQ(device.contexts(), static_cast<size_t>(kThreads));
}

} // namespace
} // namespace Kelo::Bridge2Tests
