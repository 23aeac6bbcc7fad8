// The libusb transport's view of the bus through the libusb-compatible front: listing without
// opening, hotplug into the interface registry, paths that open through the driver.

#include "driver/libusb/LibusbTransport.h"
#include "driver/DeviceHandle.h"
#include "driver/Dfu.h"
#include "driver/ErrorCodes.h"
#include "driver/InterfaceRegistry.h"
#include "driver/RequestCodes.h"
#include "tests/support/PrivateSimBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <poll.h>

namespace Kelo::DriverTests {
namespace {

using namespace TestSupport;
using namespace Driver;
using namespace std::chrono_literals;

// Waits (at most two seconds) for the registry to report changes.
std::vector<tInterfaceChange> awaitChanges(InterfaceRegistry& registry)
{
  // The registry's notification descriptor becomes readable once it has changes queued, so poll
  // waits on it instead of sleeping in a loop.
  pollfd fd{registry.notificationFd(), POLLIN, 0};
  // A timeout (0) and a poll error (negative) both give an empty list, so a caller that loops on
  // this keeps going until its own deadline.
  if (poll(&fd, 1, 2000) <= 0)
    return {};
  // takeChanges hands over what this registry has queued; EveryRegistryHearsOfArrivals checks that
  // one registry's take leaves another registry's queue intact.
  return registry.takeChanges();
}

// True when any change matches the event, class and product id and came from the libusb transport,
// so a report from another transport never satisfies it.
bool hasChange(const std::vector<tInterfaceChange>& changes, tInterfaceChange::eEvent event,
               eInterfaceClass interfaceClass, uint16_t productId)
{
  return std::any_of(changes.begin(), changes.end(), [&](const tInterfaceChange& change) {
    return change.event == event && change.interface.interfaceClass == interfaceClass &&
           change.interface.productId == productId && change.interface.transport == "libusb";
  });
}

TEST(LibusbTransport, HotplugReachesTheInterfaceRegistry)
{
  TestSupport::PrivateSimBus bus;
  ASSERT_TRUE(bus.started()) << bus.error();
  auto transport = std::make_shared<LibusbTransport>();
  InterfaceRegistry registry({transport});
  // A negative descriptor would make every poll in awaitChanges fail, so the test stops here.
  ASSERT_GE(registry.notificationFd(), 0);
  // The private bus starts empty, so nothing is listed before the first unit is added.
  EXPECT_TRUE(registry.present().empty());

  DeviceSim::UnitConfig config;
  config.model = 88;
  config.serial = "VTR88-0007";
  config.release = 0x0185;
  config.detachDelay = 100ms;
  const size_t unit = bus.server().addUnit(config);

  // One wait is expected to deliver the arrival; the run-time unit shows up as both an IAP and a
  // HID interface, each with product id 0x4C60.
  auto changes = awaitChanges(registry);
  ASSERT_TRUE(hasChange(changes, tInterfaceChange::eEvent::eArrival, eInterfaceClass::eKeloIap, 0x4C60));
  // The ASSERT above guarantees a match, so iap is used without checking it against end().
  const auto iap = std::find_if(changes.begin(), changes.end(), [](const auto& change) {
    return change.interface.interfaceClass == eInterfaceClass::eKeloIap;
  });
  EXPECT_EQ(iap->interface.release, 0x0185);
  // rfind at position 0 can only match at the start, so this checks that the instance begins with
  // "libusb.001-".
  EXPECT_EQ(iap->interface.instance.rfind("libusb.001-", 0), 0u) << iap->interface.instance;
  EXPECT_TRUE(hasChange(changes, tInterfaceChange::eEvent::eArrival, eInterfaceClass::eHid, 0x4C60));

  // The path opens through the driver (the build's own libusb transport, over the same front).
  uint32_t error = 0;
  // DeviceHandle::open receives only the registry's path, with no transport, so the path alone
  // must lead back to a libusb device.
  auto handle = DeviceHandle::open(iap->interface.path, error);
  ASSERT_TRUE(handle) << error;
  uint32_t returned = 0;
  EXPECT_EQ(handle->ioControl(kRequestDfuDetach, nullptr, 0, nullptr, 0, returned), kErrorSuccess);
  handle.reset();

  // DETACH: the run-time unit leaves, the DFU-mode unit arrives under a new instance.
  std::vector<tInterfaceChange> seen;
  // DETACH takes effect after the unit's 100 ms detachDelay. Each awaitChanges call waits at most
  // two seconds, so the loop can run up to two seconds past this three-second deadline.
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!hasChange(seen, tInterfaceChange::eEvent::eArrival, eInterfaceClass::eKeloBd, 0x4C62) &&
         std::chrono::steady_clock::now() < deadline) {
    auto more = awaitChanges(registry);
    // Changes are gathered across waits because the removal and the new arrival can come in
    // separate batches.
    seen.insert(seen.end(), more.begin(), more.end());
  }
  EXPECT_TRUE(hasChange(seen, tInterfaceChange::eEvent::eRemoval, eInterfaceClass::eKeloIap, 0x4C60));
  EXPECT_TRUE(hasChange(seen, tInterfaceChange::eEvent::eArrival, eInterfaceClass::eKeloBd, 0x4C62));
  // The simulator's own status confirms the mode change, independently of what the registry
  // reported.
  EXPECT_TRUE(bus.server().unitStatus(unit).dfuMode);
}

// Two registries share one transport; each gets its own notification descriptor and its own copy
// of every arrival.
TEST(LibusbTransport, EveryRegistryHearsOfArrivals)
{
  TestSupport::PrivateSimBus bus;
  ASSERT_TRUE(bus.started()) << bus.error();
  auto transport = std::make_shared<LibusbTransport>();
  InterfaceRegistry first({transport});
  InterfaceRegistry second({transport});
  ASSERT_NE(first.notificationFd(), second.notificationFd());

  DeviceSim::UnitConfig config;
  config.model = 61;
  config.startInDfuMode = true;
  bus.server().addUnit(config);

  // The first registry takes its news before the second looks: the second must still hear it.
  EXPECT_TRUE(hasChange(awaitChanges(first), tInterfaceChange::eEvent::eArrival, eInterfaceClass::eKeloBd, 0x4C52));
  // If the first registry's take had drained news shared with this one, this wait would time out,
  // return an empty list and fail the check.
  EXPECT_TRUE(hasChange(awaitChanges(second), tInterfaceChange::eEvent::eArrival, eInterfaceClass::eKeloBd, 0x4C52));
}

// A model-49 unit in DFU mode with transferSize 8192 must be listed as exactly one device, product
// 0x4C42 with the DFU-mode protocol, without the transport opening it.
TEST(LibusbTransport, ListsOnlyTheMakersDevicesWithoutOpeningThem)
{
  TestSupport::PrivateSimBus bus;
  ASSERT_TRUE(bus.started()) << bus.error();
  DeviceSim::UnitConfig config;
  config.model = 49;
  config.startInDfuMode = true;
  config.dfu.transferSize = 8192;
  bus.server().addUnit(config);

  LibusbTransport transport;
  const auto devices = transport.listDevices();
  ASSERT_EQ(devices.size(), 1u);
  const auto interfaces = interfacesOf(devices[0], "libusb");
  ASSERT_FALSE(interfaces.empty());
  EXPECT_EQ(interfaces[0].productId, 0x4C42);
  EXPECT_EQ(interfaces[0].dfuProtocol, Dfu::kProtocolDfuMode);
  // The functional descriptor the transport hands on already carries what usbfs can take.
  const auto parsed = parseConfiguration(devices[0].configurationDescriptor);
  ASSERT_TRUE(parsed);
  const auto dfu = findDfuInterface(*parsed);
  ASSERT_TRUE(dfu && dfu->dfu);
  // The 8192 the unit declares arrives lowered to 4096, the page limit that capDfuTransferSize
  // applies.
  EXPECT_EQ(dfu->dfu->transferSize, 4096);

  uint32_t error = 0;
  // Both a libusb instance whose address is not on the bus and an instance named for the sim
  // transport are refused with kErrorFileNotFound.
  EXPECT_FALSE(transport.open("libusb.001-200", error));
  EXPECT_EQ(error, kErrorFileNotFound);
  EXPECT_FALSE(transport.open("sim.vtr49-0001.1-0-1", error));
  EXPECT_EQ(error, kErrorFileNotFound);
}

} // namespace
} // namespace Kelo::DriverTests
