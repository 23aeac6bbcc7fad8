// One table of driver requests, run through the sim transport and through the libusb transport
// (over the libusb-compatible front) against the same simulated controller. Where Linux makes the
// libusb transport differ (the one-page limit of usbfs control transfers), the case says so.

#include "driver/DeviceHandle.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "driver/libusb/LibusbTransport.h"
#include "driver/sim/SimTransport.h"
#include "tests/support/PrivateSimBus.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace Kelo::DriverTests {
namespace {

using namespace TestSupport;
using namespace Driver;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// Chooses which transport makeTransport builds for one run of a case.
enum class eTransportKind { eSim, eLibusb };

// Only some fields apply to each kind: input, outputSize, error and reply to eRequest; code,
// outputSize and error to eCancelWhileWaiting; productId to eAwaitProduct.
struct tStep {
  enum class eKind {
    eRequest,            // carry `code`; expect `error` and, when given, exactly `reply`
    eCancelWhileWaiting, // carry `code` to a unit that does not answer; cancel it once the unit has it
    eAwaitProduct,       // the unit re-enumerates with `productId` and the same serial number
  };
  eKind kind = eKind::eRequest;
  uint32_t code = 0;
  Bytes input;
  uint32_t outputSize = 0;
  uint32_t error = kErrorSuccess;
  // Left empty, only the result code is compared and the returned bytes are not checked.
  std::optional<Bytes> reply;
  // Where the libusb transport answers otherwise.
  std::optional<uint32_t> libusbError;
  // Chosen together with libusbError: once libusbError is set, this replaces reply, so an override
  // without a reply skips the byte comparison even when reply is given.
  std::optional<Bytes> libusbReply;
  uint16_t productId = 0;
};

struct tCase {
  const char* name;
  // Adjusts the shared base configuration (model 61, serial VTR61-0001, release 0x0180) before the
  // unit is added.
  std::function<void(DeviceSim::UnitConfig&)> configure;
  std::vector<tStep> steps;
};

tStep request(uint32_t code, Bytes input, uint32_t outputSize, uint32_t error, std::optional<Bytes> reply = {})
{
  tStep step;
  step.code = code;
  step.input = std::move(input);
  step.outputSize = outputSize;
  step.error = error;
  step.reply = std::move(reply);
  return step;
}

// Takes the step by value and adds the libusb transport's outcome, leaving the sim outcome as the
// step gives it.
tStep onLibusb(tStep step, uint32_t error, std::optional<Bytes> reply = {})
{
  step.libusbError = error;
  step.libusbReply = std::move(reply);
  return step;
}

// The expected result is always kErrorOperationAborted, and input stays empty to match the null
// input the test passes.
tStep cancelWhileWaiting(uint32_t code, uint32_t outputSize)
{
  tStep step;
  step.kind = tStep::eKind::eCancelWhileWaiting;
  step.code = code;
  step.outputSize = outputSize;
  step.error = kErrorOperationAborted;
  return step;
}

tStep awaitProduct(uint16_t productId)
{
  tStep step;
  step.kind = tStep::eKind::eAwaitProduct;
  step.productId = productId;
  return step;
}

// Eight bytes: four zeros, then the type, the index and the language id low byte first;
// descriptorRequest(3, 3, 0x0409) gives {0,0,0,0,3,3,0x09,0x04}.
Bytes descriptorRequest(uint8_t type, uint8_t index, uint16_t language = 0)
{
  return {0, 0, 0, 0, type, index, static_cast<uint8_t>(language), static_cast<uint8_t>(language >> 8)};
}

// The 16-byte header of the control transfer request.
// clang-format off
Bytes controlHeader(uint8_t direction, uint8_t type, uint8_t recipient, uint8_t bRequest, uint16_t wLength)
{
  // wLength goes into the last two bytes, low byte first; wLength 2 gives bytes 14 and 15 as 2 and
  // 0.
  return {direction, type, 0, 0, 0, recipient, 0, 0, 0, bRequest, 0, 0, 0, 0,
    static_cast<uint8_t>(wLength), static_cast<uint8_t>(wLength >> 8)};
}
// clang-format on

Bytes dnloadBlock(uint16_t blockNumber, uint16_t length)
{
  // The buffer is always the full size of tDfuBlock, whatever length is. The block number sits in
  // bytes 0-1 and the length in bytes 2-3, both low byte first, and the data starts at byte 4.
  Bytes block(sizeof(tDfuBlock), 0);
  block[0] = static_cast<uint8_t>(blockNumber);
  block[1] = static_cast<uint8_t>(blockNumber >> 8);
  block[2] = static_cast<uint8_t>(length);
  block[3] = static_cast<uint8_t>(length >> 8);
  for (uint16_t i = 0; i < length; ++i)
    block[4 + i] = static_cast<uint8_t>(i * 7);
  return block;
}

// "VTR61-0001" as a USB string descriptor.
const Bytes kSerialDescriptor{22, 3, 'V', 0, 'T', 0, 'R', 0, '6', 0, '1', 0, '-', 0, '0', 0, '0', 0, '0', 0, '1', 0};

// clang-format off
const std::vector<tCase>& cases()
{
  // The table is static and built on the first call, which comes when INSTANTIATE_TEST_SUITE_P
  // reads cases().size().
  static const std::vector<tCase> table{
    {"RunTimeDescriptors", [](auto&) {},
      {
        request(kRequestDescriptor, descriptorRequest(1, 0), 18, kErrorSuccess,
          Bytes{18, 1, 0x00, 0x02, 0, 0, 0, 64, 0x1A, 0xCE, 0x50, 0x4C, 0x80, 0x01, 1, 2, 3, 1}),
        request(kRequestDescriptor, descriptorRequest(3, 3, 0x0409), 258, kErrorSuccess, kSerialDescriptor),
        request(kRequestDescriptor, descriptorRequest(3, 9, 0x0409), 258, kErrorGenFailure),
        request(kRequestDriverVersion, {}, 12, kErrorSuccess, Bytes{12, 0, 2, 6, 1, 0, 0, 0, 0, 0, 0, 0}),
      }},
    {"RunTimeDfuRequests",
      [](auto& unit) {
        // These show up in the DFU info reply: 1500 as 0xDC, 0x05 and 2048 as 0x00, 0x08.
        unit.dfu.transferSize = 2048;
        unit.dfu.detachTimeoutMs = 1500;
      },
      {
        // protocol 1, bitCanDnload | bitWillDetach, wDetachTimeOut 1500, wTransferSize 2048, interface 1
        request(kRequestDfuInfo, {}, 7, kErrorSuccess, Bytes{1, 0x09, 0xDC, 0x05, 0x00, 0x08, 1}),
        request(kRequestDfuGetStatus, {}, 6, kErrorSuccess, Bytes{0, 0, 0, 0, 0, 0}),
        request(kRequestDfuGetState, {}, 1, kErrorSuccess, Bytes{0}),
        request(kRequestControlTransfer, controlHeader(1, 0, 0, 0, 2), 2, kErrorSuccess, Bytes{0, 0}),
        request(kRequestControlTransfer, controlHeader(0, 2, 0, 0x42, 0), 0, kErrorGenFailure),
      }},
    {"TransferSizeAbovePage",
      [](auto& unit) {
        unit.startInDfuMode = true;
        // The sim transport reports wTransferSize 8192 (0x00, 0x20), but the libusb transport
        // reports 4096 (0x00, 0x10). Its 8192-byte DNLOAD never reaches the unit, so the state
        // read afterwards differs from the sim run.
        unit.dfu.transferSize = 8192;
      },
      {
        onLibusb(request(kRequestDfuInfo, {}, 7, kErrorSuccess, Bytes{2, 0x09, 0xE8, 0x03, 0x00, 0x20, 0}),
          kErrorSuccess, Bytes{2, 0x09, 0xE8, 0x03, 0x00, 0x10, 0}),
        // usbfs refuses the 8192-byte data stage before it reaches the device.
        onLibusb(request(kRequestDfuDnload, dnloadBlock(0, 8192), 0, kErrorSuccess), kErrorGenFailure),
        onLibusb(request(kRequestDfuGetState, {}, 1, kErrorSuccess, Bytes{3}), kErrorSuccess, Bytes{2}),
      }},
    {"DfuModeRefusals", [](auto& unit) { unit.startInDfuMode = true; },
      {
        request(kRequestDfuGetState, {}, 1, kErrorSuccess, Bytes{2}),
        request(kRequestDfuAbort, {}, 0, kErrorSuccess),
        // DFU 1.1 §6.1.1: a zero-length DNLOAD in dfuIDLE is refused with dfuERROR, errSTALLEDPKT.
        request(kRequestDfuDnload, dnloadBlock(0, 0), 0, kErrorGenFailure),
        request(kRequestDfuGetState, {}, 1, kErrorSuccess, Bytes{10}),
        request(kRequestDfuGetStatus, {}, 6, kErrorSuccess, Bytes{0x0F, 0, 0, 0, 10, 0}),
        // DFU 1.1 §6.1.3: CLRSTATUS leaves dfuERROR for dfuIDLE; anywhere else it is refused.
        request(kRequestDfuClrStatus, {}, 0, kErrorSuccess),
        request(kRequestDfuGetState, {}, 1, kErrorSuccess, Bytes{2}),
        request(kRequestDfuClrStatus, {}, 0, kErrorGenFailure),
      }},
    {"DfuModeBlock", [](auto& unit) { unit.startInDfuMode = true; },
      {
        request(kRequestDfuDnload, dnloadBlock(0, 4096), 0, kErrorSuccess),
        request(kRequestDfuGetStatus, {}, 6, kErrorSuccess, Bytes{0, 10, 0, 0, 4, 0}),
      }},
    {"NoAnswerOnce",
      [](auto& unit) {
        unit.startInDfuMode = true;
        // Only the first GETSTATUS goes unanswered, so the first step times out and the second
        // gets a fresh reply.
        unit.noAnswer = {DeviceSim::tNoAnswerFault::eWhen::eOnce, Dfu::eRequest::eGetStatus};
      },
      {
        request(kRequestDfuGetStatus, {}, 6, kErrorWaitTimeout),
        // The late answer to the first poll never reaches the second.
        request(kRequestDfuGetStatus, {}, 6, kErrorSuccess, Bytes{0, 0, 0, 0, 2, 0}),
      }},
    {"CancelledRequest",
      [](auto& unit) {
        unit.startInDfuMode = true;
        // Every GETSTATUS goes unanswered, so cancelIo is the only way to end the first step; the
        // GETSTATE after it shows the handle still works.
        unit.noAnswer = {DeviceSim::tNoAnswerFault::eWhen::eAlways, Dfu::eRequest::eGetStatus};
      },
      {
        cancelWhileWaiting(kRequestDfuGetStatus, 6),
        request(kRequestDfuGetState, {}, 1, kErrorSuccess, Bytes{2}),
      }},
    {"DetachByItself", [](auto& unit) { unit.detachDelay = 100ms; },
      {
        request(kRequestDfuDetach, {}, 0, kErrorSuccess),
        awaitProduct(0x4C52),
      }},
    {"DetachWaitsForReset",
      [](auto& unit) {
        unit.detachDelay = 100ms;
        // With willDetach false the unit waits for a reset after DETACH, so awaitProduct succeeds
        // only if the unit is reset after the DETACH.
        unit.dfu.willDetach = false;
      },
      {
        request(kRequestDfuDetach, {}, 0, kErrorSuccess),
        awaitProduct(0x4C52),
      }},
    {"LeaveDfuMode",
      [](auto& unit) {
        unit.startInDfuMode = true;
        // After the LEAVE request the unit reboots into run-time mode after 100 ms and comes back
        // as 0x4C50.
        unit.rebootDelay = 100ms;
      },
      {
        request(kRequestDfuLeave, {}, 0, kErrorSuccess),
        awaitProduct(0x4C50),
      }},
  };
  return table;
}
// clang-format on

std::shared_ptr<ITransport> makeTransport(eTransportKind kind)
{
  if (kind == eTransportKind::eSim)
    return std::make_shared<SimTransport>();
  return std::make_shared<LibusbTransport>();
}

// Bytes 10-11 of the device descriptor, low byte first; 0x50, 0x4C gives 0x4C50, as in the
// RunTimeDescriptors reply.
uint16_t productIdOf(const tTransportDeviceEntry& entry)
{
  return static_cast<uint16_t>(entry.deviceDescriptor[10] | entry.deviceDescriptor[11] << 8);
}

// The parameter is a case index and a transport kind, so each case runs once through each
// transport.
class DriverRequests : public ::testing::TestWithParam<std::tuple<size_t, eTransportKind>> {
protected:
  // Waits (at most three seconds) for the transport to list one device with this product id.
  std::optional<tTransportDeviceEntry> awaitDevice(ITransport& transport, uint16_t productId)
  {
    // listDevices is polled every 20 ms, and the first entry with the product id is returned;
    // nothing checks that it is the only one.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : transport.listDevices())
        if (productIdOf(entry) == productId)
          return entry;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  std::unique_ptr<DeviceHandle> openDevice(ITransport& transport, const std::string& instance)
  {
    uint32_t error = 0;
    auto device = transport.open(instance, error);
    EXPECT_EQ(error, kErrorSuccess) << instance;
    // The transport's device is wrapped straight into a DeviceHandle, without going through the
    // registry. A failed open has already been recorded above, and nullptr comes back.
    return device ? std::make_unique<DeviceHandle>(std::move(device)) : nullptr;
  }
};

TEST_P(DriverRequests, BehaveAsOnTheSimTransport)
{
  const auto& [index, kind] = GetParam();
  const tCase& c = cases()[index];
  TestSupport::PrivateSimBus bus;
  ASSERT_TRUE(bus.started()) << bus.error();
  DeviceSim::UnitConfig config;
  config.model = 61;
  config.serial = "VTR61-0001";
  config.release = 0x0180;
  c.configure(config);
  bus.server().addUnit(config);

  const auto transport = makeTransport(kind);
  // The product id follows startInDfuMode: 0x4C52 in DFU mode and 0x4C50 at run time, the same ids
  // the awaitProduct steps use.
  const uint16_t productId = config.startInDfuMode ? 0x4C52 : 0x4C50;
  const auto entry = awaitDevice(*transport, productId);
  ASSERT_TRUE(entry) << "the transport does not list the unit";
  // The instance must start with the transport's name and a dot, for example "libusb." or "sim.".
  EXPECT_EQ(entry->instance.rfind(std::string(transport->name()) + ".", 0), 0u) << entry->instance;
  auto handle = openDevice(*transport, entry->instance);
  ASSERT_TRUE(handle);

  const bool libusb = kind == eTransportKind::eLibusb;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const tStep& step = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    // A step's libusb override applies only when libusbError is set and only on the libusb run.
    const uint32_t error = libusb && step.libusbError ? *step.libusbError : step.error;
    const auto& reply = libusb && step.libusbError ? step.libusbReply : step.reply;
    switch (step.kind) {
    case tStep::eKind::eRequest: {
      Bytes output(step.outputSize, 0);
      uint32_t returned = 0;
      EXPECT_EQ(handle->ioControl(step.code, step.input.data(), static_cast<uint32_t>(step.input.size()), output.data(),
                                  step.outputSize, returned),
                error);
      // The output is cut to the byte count that came back, so the comparison covers only the
      // returned bytes.
      output.resize(returned);
      if (reply) {
        EXPECT_EQ(output, *reply);
      }
      break;
    }
    case tStep::eKind::eCancelWhileWaiting: {
      Bytes output(step.outputSize, 0);
      uint32_t returned = 0;
      // Starts as kErrorIoPending, so a thread that never stored a result cannot pass as success.
      uint32_t result = kErrorIoPending;
      std::thread waiting(
          [&] { result = handle->ioControl(step.code, nullptr, 0, output.data(), step.outputSize, returned, 5000ms); });
      // The simulator logs outcome=no-answer once it holds the request, so cancelIo hits a request
      // that is in flight. cancelIo runs whatever the wait returned, so join does not depend on
      // the five-second limit.
      const bool unanswered = bus.server().waitForEvent("outcome=no-answer", 2s);
      handle->cancelIo();
      waiting.join();
      EXPECT_TRUE(unanswered);
      EXPECT_EQ(result, error);
      break;
    }
    case tStep::eKind::eAwaitProduct: {
      // The re-enumerated unit must carry a new instance. The new handle replaces the old one,
      // which is released here.
      const auto again = awaitDevice(*transport, step.productId);
      ASSERT_TRUE(again) << "the unit did not come back";
      EXPECT_NE(again->instance, entry->instance);
      handle = openDevice(*transport, again->instance);
      ASSERT_TRUE(handle);
      // Reading string descriptor 3 in language 0x0409 and matching kSerialDescriptor confirms
      // that the device which came back is the same unit.
      Bytes serial(258, 0);
      uint32_t returned = 0;
      const auto read = descriptorRequest(3, 3, 0x0409);
      EXPECT_EQ(handle->ioControl(kRequestDescriptor, read.data(), 8, serial.data(), 258, returned), kErrorSuccess);
      serial.resize(returned);
      EXPECT_EQ(serial, kSerialDescriptor);
      break;
    }
    }
  }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<size_t, eTransportKind>>& info)
{
  const auto& [index, kind] = info.param;
  // Gives test names such as RunTimeDescriptors_Libusb.
  return std::string(cases()[index].name) + (kind == eTransportKind::eSim ? "_Sim" : "_Libusb");
}

// Range excludes its upper bound, and Combine pairs every case with both transports: 10 cases make
// 20 tests.
INSTANTIATE_TEST_SUITE_P(Table, DriverRequests,
                         ::testing::Combine(::testing::Range(size_t{0}, cases().size()),
                                            ::testing::Values(eTransportKind::eSim, eTransportKind::eLibusb)),
                         caseName);

} // namespace
} // namespace Kelo::DriverTests
