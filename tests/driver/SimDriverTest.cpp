// The driver's request codes against a simulated controller: what goes on the wire, what comes
// back, and the error codes of refusals, time-outs and cancellations.

#include "driver/Dfu.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "driver/VendorIds.h"
#include "tests/support/SimFixture.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace Kelo::DriverTests {
namespace {

using namespace TestSupport;
using namespace Driver;
using namespace std::chrono_literals;
using DeviceSim::UnitConfig;

using SimDriver = SimFixture;

// A device descriptor read through the driver parses to the configured release and the known
// vendor and product; the later cases check each refusal.
TEST_F(SimDriver, DescriptorReadsReturnWhatTheDeviceSent)
{
  UnitConfig config;
  config.serial = "VTR61-0001";
  config.release = 0x0180;
  const size_t unit = plug(config);
  auto handle = open(unit, eInterfaceClass::eUsbDevice);
  ASSERT_TRUE(handle);

  tDescriptorRequest device;
  device.type = 1;
  uint8_t descriptor[18] = {};
  uint32_t returned = 0;
  // The reply must be exactly the 18 bytes of a device descriptor.
  ASSERT_EQ(handle->ioControl(kRequestDescriptor, &device, sizeof device, descriptor, sizeof descriptor, returned), 0u);
  ASSERT_EQ(returned, 18u);
  const auto parsed = parseDeviceDescriptor(descriptor);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->vendorId, kVendorId);
  EXPECT_EQ(parsed->productId, kVantor61ProductId);
  EXPECT_EQ(parsed->bcdDevice, 0x0180);
  EXPECT_EQ(readSerial(*handle), "VTR61-0001");

  struct tCase {
    const char* name;
    uint8_t type;
    uint8_t index;
    uint32_t inputSize;
    uint32_t outputSize;
    uint32_t error;
  };
  // An input of 8 bytes is the full request here and 7 is one short; string index 2 exists and 9
  // does not; type 0x0F is no descriptor the unit knows.
  const tCase cases[] = {
      {"product string", 3, 2, 8, 258, kErrorSuccess},
      {"unknown string", 3, 9, 8, 258, kErrorGenFailure},
      {"short input record", 1, 0, 7, 18, kErrorInvalidParameter},
      {"no room for the reply", 1, 0, 8, 0, kErrorInsufficientBuffer},
      {"unknown descriptor type", 0x0F, 0, 8, 64, kErrorGenFailure},
  };
  for (const auto& c : cases) {
    tDescriptorRequest read;
    read.type = c.type;
    read.index = c.index;
    // 0x0409 is the USB language id for US English.
    read.languageId = 0x0409;
    uint8_t reply[258] = {};
    EXPECT_EQ(handle->ioControl(kRequestDescriptor, &read, c.inputSize, reply, c.outputSize, returned), c.error)
        << c.name;
  }
}

TEST_F(SimDriver, RequestCodesInRunTimeMode)
{
  UnitConfig config;
  config.dfu.transferSize = 2048;
  config.dfu.detachTimeoutMs = 1500;
  const size_t unit = plug(config);
  auto handle = open(unit);
  ASSERT_TRUE(handle);

  struct tCase {
    const char* name;
    uint32_t code;
    uint32_t outputSize;
    uint32_t error;
    uint32_t returned;
  };
  // Short output buffers give eErrorInsufficientBuffer with nothing returned, while the DFU
  // information also fits in 6 bytes. ABORT and CLRSTATUS are only for DFU mode, so the unit
  // stalls them here.
  const tCase cases[] = {
      {"driver version", kRequestDriverVersion, 12, kErrorSuccess, 12},
      {"driver version, short buffer", kRequestDriverVersion, 11, kErrorInsufficientBuffer, 0},
      {"reserved code", kRequestReserved, 0, kErrorGenFailure, 0},
      {"unknown code", 0x80862430, 0, kErrorInvalidFunction, 0},
      {"DFU information", kRequestDfuInfo, 7, kErrorSuccess, 7},
      {"DFU information, six bytes", kRequestDfuInfo, 6, kErrorSuccess, 6},
      {"GETSTATUS", kRequestDfuGetStatus, 6, kErrorSuccess, 6},
      {"GETSTATUS, short buffer", kRequestDfuGetStatus, 5, kErrorInsufficientBuffer, 0},
      {"GETSTATE", kRequestDfuGetState, 1, kErrorSuccess, 1},
      {"ABORT is stalled in run-time mode", kRequestDfuAbort, 0, kErrorGenFailure, 0},
      {"CLRSTATUS is stalled in run-time mode", kRequestDfuClrStatus, 0, kErrorGenFailure, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> reply;
    EXPECT_EQ(request(*handle, c.code, reply, c.outputSize), c.error) << c.name;
    EXPECT_EQ(reply.size(), c.returned) << c.name;
  }

  std::vector<uint8_t> reply;
  ASSERT_EQ(request(*handle, kRequestDfuInfo, reply, 7), 0u);
  tDfuInfo info;
  std::memcpy(&info, reply.data(), sizeof info);
  EXPECT_EQ(info.protocol, Dfu::kProtocolRunTime);
  EXPECT_EQ(info.attributes, Dfu::kCanDnload | Dfu::kWillDetach);
  // The unit reports the values configured above.
  EXPECT_EQ(info.detachTimeout, 1500);
  EXPECT_EQ(info.transferSize, 2048);
  EXPECT_EQ(info.interfaceNumber, 1);
  ASSERT_EQ(request(*handle, kRequestDriverVersion, reply, 12), 0u);
  EXPECT_EQ(reply[2], kDriverVersionMajor);
  EXPECT_EQ(reply[3], kDriverVersionMinor);

  // A data block is refused in run-time mode; a malformed one never reaches the device.
  auto block = std::make_unique<tDfuBlock>();
  block->wLength = 16;
  uint32_t returned = 0;
  EXPECT_EQ(handle->ioControl(kRequestDfuDnload, block.get(), sizeof *block, nullptr, 0, returned), kErrorGenFailure);
  // A length of 8193 is refused by the driver, so no DNLOAD with it is logged.
  block->wLength = 8193;
  EXPECT_EQ(handle->ioControl(kRequestDfuDnload, block.get(), sizeof *block, nullptr, 0, returned),
            kErrorInvalidParameter);
  block->wLength = 100;
  // 50 input bytes cannot hold a header that announces 100 bytes of data.
  EXPECT_EQ(handle->ioControl(kRequestDfuDnload, block.get(), 50, nullptr, 0, returned), kErrorInvalidParameter);

  // The class requests went to the DFU interface with the fields the standard gives them.
  const auto log = m_server->requestLog(unit);
  ASSERT_FALSE(log.empty());
  for (const auto& record : log) {
    EXPECT_EQ(record.setup.wIndex, 1);
    // The low seven bits 0x21 are class type and interface recipient; wIndex 1 is the run-time DFU
    // interface.
    EXPECT_EQ(record.setup.bmRequestType & 0x7F, 0x21);
    if (record.request == Dfu::eRequest::eGetStatus) {
      // GETSTATUS adds the device-to-host bit, 0xA1.
      EXPECT_EQ(record.setup.bmRequestType, 0xA1);
      EXPECT_EQ(record.setup.wLength, 6);
    }
  }
  // The first DNLOAD logged is the 16-byte one, which the unit stalled.
  const auto dnload =
      std::find_if(log.begin(), log.end(), [](const auto& record) { return record.request == Dfu::eRequest::eDnload; });
  ASSERT_NE(dnload, log.end());
  EXPECT_EQ(dnload->setup.wLength, 16);
  EXPECT_EQ(dnload->outcome, DeviceSim::DfuStateMachine::eOutcome::eStall);
}

TEST_F(SimDriver, ControlTransfersFollowTheirHeader)
{
  const size_t unit = plug(UnitConfig{});
  auto handle = open(unit, eInterfaceClass::eUsbDevice);
  ASSERT_TRUE(handle);
  // Packs the header fields into a tControlTransferHeader and returns its raw bytes, which serve
  // as the request's input.
  auto header = [](uint8_t direction, uint32_t type, uint32_t recipient, uint8_t bRequest, uint16_t wValue,
                   uint16_t wIndex, uint16_t wLength) {
    tControlTransferHeader h;
    h.direction = direction;
    h.type = type;
    h.recipient = recipient;
    h.bRequest = bRequest;
    h.wValue = wValue;
    h.wIndex = wIndex;
    h.wLength = wLength;
    std::vector<uint8_t> bytes(sizeof h);
    std::memcpy(bytes.data(), &h, sizeof h);
    return bytes;
  };
  struct tCase {
    const char* name;
    std::vector<uint8_t> input;
    uint32_t outputSize;
    uint32_t error;
    uint32_t returned;
  };
  // wLength says 2 bytes follow, but only 1 is appended.
  auto setConfigurationWithData = header(0, 0, 0, 9, 1, 0, 2);
  setConfigurationWithData.push_back(0);
  // Type 1 with recipient 1 and bRequest 5 is the DFU GETSTATE class request; type 4 is past the
  // four types USB defines; 15 bytes are too few for a header.
  const std::vector<tCase> cases{
      {"GET_DESCRIPTOR device", header(1, 0, 0, 6, 0x0100, 0, 18), 18, kErrorSuccess, 18},
      {"GET_DESCRIPTOR, buffer smaller than wLength", header(1, 0, 0, 6, 0x0100, 0, 18), 10, kErrorInsufficientBuffer,
       0},
      {"SET_CONFIGURATION without data", header(0, 0, 0, 9, 1, 0, 0), 0, kErrorSuccess, 0},
      {"OUT data shorter than wLength", setConfigurationWithData, 0, kErrorInvalidParameter, 0},
      {"DFU GETSTATE as a class request", header(1, 1, 1, 5, 0, 1, 1), 1, kErrorSuccess, 1},
      {"vendor request stalled", header(1, 2, 0, 0x42, 0, 0, 4), 4, kErrorGenFailure, 0},
      {"type out of range", header(1, 4, 0, 6, 0x0100, 0, 18), 18, kErrorInvalidParameter, 0},
      {"header cut short", std::vector<uint8_t>(15, 0), 0, kErrorInvalidParameter, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> reply(c.outputSize);
    uint32_t returned = 0;
    EXPECT_EQ(handle->ioControl(kRequestControlTransfer, c.input.data(), static_cast<uint32_t>(c.input.size()),
                                reply.data(), c.outputSize, returned),
              c.error)
        << c.name;
    EXPECT_EQ(returned, c.returned) << c.name;
  }
}

TEST_F(SimDriver, UnansweredRequestReturns258AfterTheLimitAndIsCancelled)
{
  UnitConfig config;
  // Only the first GETSTATUS goes unanswered.
  config.noAnswer = {DeviceSim::tNoAnswerFault::eWhen::eOnce, Dfu::eRequest::eGetStatus};
  const size_t unit = plug(config);
  auto handle = open(unit);
  ASSERT_TRUE(handle);
  std::vector<uint8_t> reply;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(request(*handle, kRequestDfuGetStatus, reply, 6), kErrorWaitTimeout);
  const auto waited = std::chrono::steady_clock::now() - start;
  // Real time, not virtual time: the driver gives up between 0.5 s and 1.5 s.
  EXPECT_GE(waited, 500ms);
  EXPECT_LT(waited, 1500ms);
  EXPECT_TRUE(reply.empty());
  // The server must see the abandoned transfer cancelled before the next request.
  EXPECT_TRUE(m_server->waitForEvent("event=cancel", 2s));
  // The unit answers again, and nothing of the abandoned transfer leaks into the next one.
  EXPECT_EQ(request(*handle, kRequestDfuGetState, reply, 1), kErrorSuccess);
  // The following GETSTATE answers 0, the unit's own state, with no byte of the lost GETSTATUS.
  EXPECT_EQ(reply, std::vector<uint8_t>{0});
  EXPECT_EQ(request(*handle, kRequestDfuGetStatus, reply, 6), kErrorSuccess);
}

TEST_F(SimDriver, CancelIoEndsARequestOfAnotherThread)
{
  UnitConfig config;
  // No request of any kind is answered.
  config.noAnswer = {DeviceSim::tNoAnswerFault::eWhen::eAlways, std::nullopt};
  const size_t unit = plug(config);
  auto handle = open(unit);
  ASSERT_TRUE(handle);
  std::vector<uint8_t> info;
  ASSERT_EQ(request(*handle, kRequestDfuInfo, info, 7), 0u); // descriptors still answer

  uint32_t error = 0;
  std::chrono::steady_clock::duration waited{};
  std::thread waiter([&] {
    std::vector<uint8_t> reply;
    const auto start = std::chrono::steady_clock::now();
    // A 5 s limit, so an end well before 2 s can come only from cancelIo.
    error = request(*handle, kRequestDfuGetState, reply, 1, 5s);
    waited = std::chrono::steady_clock::now() - start;
  });
  // Waits until the server has the request, so cancelIo ends a transfer in progress instead of
  // racing its start.
  ASSERT_TRUE(m_server->waitForEvent("request=GETSTATE", 2s));
  handle->cancelIo();
  waiter.join();
  EXPECT_EQ(error, kErrorOperationAborted);
  EXPECT_LT(waited, 2s);
}

TEST_F(SimDriver, RegistryAnnouncesArrivalsAndRemovals)
{
  InterfaceRegistry registry;
  // A second watcher in the same process must not take the first one's news.
  InterfaceRegistry other;
  EXPECT_TRUE(registry.takeChanges().empty());
  UnitConfig config;
  config.model = 88;
  const size_t unit = plug(config);
  // A model 88 unit in run-time mode has four interfaces, and each registry must get all four.
  EXPECT_EQ(awaitChanges(other).size(), 4u);
  auto arrivals = awaitChanges(registry);
  ASSERT_EQ(arrivals.size(), 4u);
  for (const auto& change : arrivals) {
    EXPECT_EQ(change.event, tInterfaceChange::eEvent::eArrival);
    EXPECT_EQ(change.interface.productId, kVantor88ProductId);
    EXPECT_EQ(change.interface.transport, "sim");
  }
  // Stopping the server unplugs the unit, so each interface that arrived is removed.
  m_server->stop();
  auto removals = awaitChanges(registry);
  ASSERT_EQ(removals.size(), 4u);
  for (const auto& change : removals)
    EXPECT_EQ(change.event, tInterfaceChange::eEvent::eRemoval);
  EXPECT_FALSE(interfaceOf(unit, eInterfaceClass::eUsbDevice));
}

TEST_F(SimDriver, OpeningPathsThatLeadNowhere)
{
  uint32_t error = 0;
  // An unknown unit, an instance with a slash and dots, a transport that is not sim, and text that
  // is no path all give file-not-found.
  for (const char* path :
       {"\\\\?\\usb#vid_ce1a&pid_4c50&rev_0180#sim.nobody.1-0-1#{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9}",
        "\\\\?\\usb#vid_ce1a&pid_4c50&rev_0180#sim.../x#{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9}",
        "\\\\?\\usb#vid_ce1a&pid_4c50&rev_0180#tape.1#{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9}", "not a path"}) {
    EXPECT_FALSE(DeviceHandle::open(path, error)) << path;
    EXPECT_EQ(error, kErrorFileNotFound) << path;
  }
}

} // namespace
} // namespace Kelo::DriverTests

namespace Kelo::DriverTests {
namespace {

TEST(SimServerStart, RemovesSocketsNobodyServes)
{
  TemporaryFolder folder;
  const auto bus = folder.path() / "bus";
  std::filesystem::create_directory(bus);
  std::filesystem::permissions(bus, std::filesystem::perms::owner_all);
  // A socket left behind by a simulator that was killed: bound, never served.
  const auto stale = bus / "vtr61-0001.1-0-1";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  // Binding creates the socket file; closing the descriptor leaves the file in place with no one
  // listening.
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
  ASSERT_TRUE(std::filesystem::exists(stale));

  DeviceSim::SimServer server(bus);
  std::string error;
  // start must delete the socket file that no process serves.
  ASSERT_TRUE(server.start(error)) << error;
  EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST(SimServerStart, BusFolderOthersCanEnterIsRefused)
{
  TemporaryFolder folder;
  const auto bus = folder.path() / "bus";
  DeviceSim::SimServer server(bus);
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;
  server.addUnit(DeviceSim::UnitConfig{});
  // Points the sim transport at this bus; front() is taken as the sim transport.
  setenv("KELO_USB_SIM_DIR", bus.c_str(), 1);
  const auto& sim = Driver::transports().front();
  ASSERT_EQ(sim->listDevices().size(), 1u);
  const auto instance = sim->listDevices().front().instance;

  using std::filesystem::perms;
  // Once the group can enter the folder, listing shows nothing, open is denied, and a second
  // server refuses to start with an error naming 0700.
  std::filesystem::permissions(bus, perms::owner_all | perms::group_read | perms::group_exec);
  EXPECT_TRUE(sim->listDevices().empty());
  uint32_t code = 0;
  EXPECT_FALSE(sim->open(instance, code));
  EXPECT_EQ(code, Driver::kErrorAccessDenied);
  DeviceSim::SimServer second(bus);
  EXPECT_FALSE(second.start(error));
  EXPECT_NE(error.find("0700"), std::string::npos) << error;

  // With owner-only rights back, the unit is listed again.
  std::filesystem::permissions(bus, perms::owner_all);
  EXPECT_EQ(sim->listDevices().size(), 1u);
  unsetenv("KELO_USB_SIM_DIR");
}

} // namespace
} // namespace Kelo::DriverTests
