// USBDeviceFactory against simulated controllers: which interfaces a filter selects, when the
// identity is read, and arrivals and removals while watching.

#include "bridge2/DeviceCatalog.h"
#include "bridge2/DeviceIdentity.h"
#include "bridge2/USBDeviceFactory.h"
#include "bridge2/linux/DriverNotifications.h"
#include "bridge2/linux/USBDeviceFactoryOSImpl.h"
#include "driver/DeviceHandle.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "driver/VendorIds.h"
#include "orbis/DeviceNotifications.h"
#include "orbis/EventSources.h"
#include "orbis/VirtualClock.h"
#include "tests/support/SimFixture.h"
#include "tools/vtr-device-sim/SimulatorClock.h"

#include <cctype>
#include <chrono>
#include <functional>

namespace Kelo::Bridge2Tests {
namespace {

using namespace TestSupport;
using namespace Bridge2;
using namespace std::chrono_literals;
using DeviceSim::UnitConfig;
using Driver::eInterfaceClass;
using Driver::kVendorId;

// Collects what a factory reports.
class Reports {
public:
  // Installs arrival and removal callbacks on the factory. Arrival and removal paths are kept in
  // order, and only the last arrival's filter is kept.
  explicit Reports(USBDeviceFactory& factory)
  {
    factory.setCallbacks(
        [this](const USBDeviceOSHandle& handle, const USBDeviceFilter& filter) {
          m_arrivals.push_back(handle.path());
          m_filter = filter;
        },
        [this](const USBDeviceOSHandle& handle, const USBDeviceFilter&) { m_removals.push_back(handle.path()); });
  }
  std::vector<std::string> m_arrivals;
  std::vector<std::string> m_removals;
  USBDeviceFilter m_filter;
};

// Pumps Orbis's event sources until the condition holds; at most two seconds of real time.
bool pumpUntil(const std::function<bool()>& condition)
{
  // The deadline is in real time, so a hang fails the test even when the simulator runs on virtual
  // time.
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    Orbis::pumpEventSources(50);
  }
  return true;
}

// Builds an interface broadcast carrying the class GUID's bytes and the device path.
Orbis::tDeviceBroadcast broadcast(uint32_t message, eInterfaceClass interfaceClass, std::string path)
{
  Orbis::tDeviceBroadcast record;
  record.message = message;
  record.deviceType = Orbis::kDeviceTypeInterface;
  record.deviceInterface.classGuid = guidBytes(Driver::classGuid(interfaceClass));
  record.deviceInterface.name = std::move(path);
  return record;
}

using SimFactory = SimFixture;

// Two units of different models are plugged. Each filter must report exactly the interface path of
// its own model and class, and the 88-key filter finds nothing.
TEST_F(SimFactory, CatalogueFiltersSelectTheirModel)
{
  UnitConfig vantor61;
  vantor61.model = 61;
  UnitConfig vantor49;
  vantor49.model = 49;
  const size_t unit61 = plug(vantor61);
  const size_t unit49 = plug(vantor49);

  struct tCase {
    const char* name;
    const USBDeviceFilter* filter;
    std::vector<std::string> expected;
  };
  const tCase cases[] = {
      {"DFU filter of the 61",
       findDeviceFilter(kVendorId, Driver::kVantor61ProductId, eFilterKindDfu),
       {pathOf(unit61, eInterfaceClass::eKeloDfu)}},
      {"HID filter of the 49",
       findDeviceFilter(Driver::kVantor49ProductId, eFilterKindHid),
       {pathOf(unit49, eInterfaceClass::eHid)}},
      {"GUID-key filter of the 88", findDeviceFilter(Driver::kVantor88ProductId, eFilterKindGuidKey), {}},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.filter, nullptr) << c.name;
    USBDeviceFactory factory;
    Reports reports(factory);
    // false asks for a single enumeration; the watch tests pass true to keep listening for
    // changes.
    EXPECT_TRUE(factory.enumerate(*c.filter, false)) << c.name;
    EXPECT_TRUE(factory.enumerated());
    EXPECT_EQ(reports.m_arrivals, c.expected) << c.name;
    if (!c.expected.empty()) {
      EXPECT_EQ(reports.m_filter, *c.filter) << "callbacks get the factory's copy of the filter";
    }
    factory.stop();
    // stop resets the enumerated state.
    EXPECT_FALSE(factory.enumerated());
  }
}

TEST_F(SimFactory, WhenIdsAreChecked)
{
  // The default unit config is assumed by the cases below.
  plug(UnitConfig{}); // a 61-key model in run-time mode
  // The DFU class key and the IAP class key serve as the GUID keys other than the two magic keys.
  const std::string dfuKey = std::string(kVantorGuidKey);
  const std::string iapKey = Driver::guidText(Driver::classGuid(eInterfaceClass::eKeloIap));
  constexpr uint16_t kPid = Driver::kVantor61ProductId;
  constexpr uint16_t kOther = 0x1111;
  struct tCase {
    const char* name;
    USBDeviceFilter filter;
    size_t matches;
  };
  const tCase cases[] = {
      // Ids 0 with a magic key: no identity read, so even a kind that cannot read one matches.
      {"magic key, ids 0, unknown kind", {99, 0, 0, "kelodfu-guid-magic", ""}, 1},
      {"magic key, vendor set, unknown kind", {99, kVendorId, 0, "kelodfu-guid-magic", ""}, 0},
      {"magic key, right ids", {3, kVendorId, kPid, "kelodfu-guid-magic", ""}, 1},
      {"magic key, wrong product", {3, kVendorId, kOther, "kelodfu-guid-magic", ""}, 0},
      {"magic key, wrong vendor", {0, 0x1234, 0, "usb-guid-magic", ""}, 0},
      // A GUID key other than the two: ids are ignored unless the kind is 4.
      {"GUID key, kind 3, wrong product", {3, kVendorId, kOther, dfuKey, ""}, 1},
      {"GUID key, kind 4, wrong product", {4, kVendorId, kOther, dfuKey, ""}, 0},
      {"GUID key, kind 4, right product", {4, kVendorId, kPid, dfuKey, ""}, 1},
      {"id-checking GUID key, wrong product", {3, kVendorId, kOther, iapKey, ""}, 0},
      {"id-checking GUID key, right product", {3, kVendorId, kPid, iapKey, ""}, 1},
      {"key that names no class", {0, 0, 0, "no-such-key", ""}, 0},
  };
  for (const auto& c : cases) {
    USBDeviceFactory factory;
    Reports reports(factory);
    // enumerate succeeds even when nothing matches; only the arrival count differs.
    EXPECT_TRUE(factory.enumerate(c.filter, false)) << c.name;
    EXPECT_EQ(reports.m_arrivals.size(), c.matches) << c.name;
  }
}

// A unit on the bus that the user may not open (no udev rule) is no match, but the factory names
// it, whether the filter reads its ids or only opens it; a unit that opens is never named.
TEST_F(SimFactory, UnitsTheUserMayNotOpenAreNamedNotReported)
{
  UnitConfig closed;
  closed.serial = "VTR61-0005";
  closed.accessDenied = true;
  const size_t refused = plug(closed);
  // One unit refuses to open and the other opens normally, so both can appear in one enumeration.
  const size_t open = plug(unit("VTR61-0006", 0x0180));
  uint32_t error = 0;
  // The simulator itself refuses the open with an access-denied error.
  EXPECT_EQ(Driver::DeviceHandle::open(pathOf(refused), error), nullptr);
  EXPECT_EQ(error, Driver::kErrorAccessDenied);

  const USBDeviceFilter readsIds{3, kVendorId, 0, "kelodfu-guid-magic", ""};
  const USBDeviceFilter opensOnly{3, 0, 0, "kelodfu-guid-magic", ""};
  // Whether or not the filter checks ids, the refused unit is listed in refusedPaths and never
  // reported as an arrival.
  for (const USBDeviceFilter& filter : {readsIds, opensOnly}) {
    USBDeviceFactory factory;
    Reports reports(factory);
    ASSERT_TRUE(factory.enumerate(filter, false));
    EXPECT_EQ(reports.m_arrivals, std::vector<std::string>{pathOf(open)}) << filter.vendorId;
    EXPECT_EQ(factory.refusedPaths(), std::vector<std::string>{pathOf(refused)}) << filter.vendorId;
  }
}

// Each kind is tried on an interface of a matching class, and every one must yield the product id,
// serial number and manufacturer.
TEST_F(SimFactory, IdentityReadsByKind)
{
  UnitConfig config;
  config.serial = "VTR61-0007";
  const size_t unit = plug(config);
  struct tCase {
    uint32_t kind;
    eInterfaceClass interfaceClass;
  };
  for (const auto& c :
       {tCase{0, eInterfaceClass::eUsbDevice}, tCase{1, eInterfaceClass::eKeloDfu}, tCase{2, eInterfaceClass::eHid},
        tCase{3, eInterfaceClass::eKeloDfu}, tCase{4, eInterfaceClass::eKeloDfu}}) {
    USBDeviceInfo info;
    ASSERT_TRUE(readDeviceInfo(pathOf(unit, c.interfaceClass), c.kind, info, true)) << c.kind;
    EXPECT_EQ(info.productId, Driver::kVantor61ProductId) << c.kind;
    EXPECT_EQ(info.serialNumber, "VTR61-0007") << c.kind;
    EXPECT_EQ(info.manufacturer, "Kelo") << c.kind;
  }
  USBDeviceInfo info;
  EXPECT_FALSE(readDeviceInfo(pathOf(unit), 5, info, false)) << "other kinds never read";

  // A device that is gone: kinds 0 and 4 fall back on the path when no strings are asked for.
  const std::string gone = R"(\\?\usb#vid_ce1a&pid_4c60&rev_0123#sim.gone#{6e2b41c7-0f53-4d7a-9b28-3c1a5e07d4b9})";
  EXPECT_TRUE(readDeviceInfo(gone, 4, info, false));
  // The product id and revision come from the pid_ and rev_ fields of the path.
  EXPECT_EQ(info.productId, Driver::kVantor88ProductId);
  EXPECT_EQ(info.revision, 0x0123);
  // Kind 0 fails once strings are requested, and kinds 3 and 2 fail even without them.
  EXPECT_FALSE(readDeviceInfo(gone, 0, info, true));
  EXPECT_FALSE(readDeviceInfo(gone, 3, info, false));
  EXPECT_FALSE(readDeviceInfo(gone, 2, info, false));
}

// Starts notifications after the simulator fixture and stops them before its teardown, the reverse
// order of setup.
class SimFactoryWatch : public SimFixture {
protected:
  void SetUp() override
  {
    SimFixture::SetUp();
    ASSERT_TRUE(Orbis::startDeviceNotifications());
  }
  void TearDown() override
  {
    Orbis::stopDeviceNotifications();
    SimFixture::TearDown();
  }
};

TEST_F(SimFactoryWatch, BroadcastRules)
{
  const size_t unit = plug(UnitConfig{});
  const std::string path = pathOf(unit);
  // A filter of the 88-key model examines the 61's path without matching it.
  USBDeviceFactory other;
  Reports otherReports(other);
  // A second factory watches with the 88-key model's DFU filter, to show how it treats a path it
  // does not match.
  ASSERT_TRUE(other.enumerate(*findDeviceFilter(Driver::kVantor88ProductId, eFilterKindDfu), true));
  USBDeviceFactory factory;
  Reports reports(factory);
  ASSERT_TRUE(factory.enumerate(*findDeviceFilter(Driver::kVantor61ProductId, eFilterKindDfu), true));
  ASSERT_EQ(reports.m_arrivals, std::vector<std::string>{path});

  // Re-arrival of a reported path reports it again; the broadcast's path is made lower case.
  std::string upper = path;
  // The path is upper-cased so the test can check that the factory lowers a broadcast's path
  // before comparing it.
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Orbis::deliverDeviceBroadcast(broadcast(Orbis::kDeviceArrival, eInterfaceClass::eKeloDfu, upper));
  // The already reported path is reported a second time.
  EXPECT_EQ(reports.m_arrivals, (std::vector<std::string>{path, path}));
  // Another class's broadcast is not the factory's business.
  Orbis::deliverDeviceBroadcast(broadcast(Orbis::kDeviceArrival, eInterfaceClass::eUsbDevice, path));
  EXPECT_EQ(reports.m_arrivals.size(), 2u);

  // Two removals of the same path give one report, since the first removal forgets the path.
  Orbis::deliverDeviceBroadcast(broadcast(Orbis::kDeviceRemoveComplete, eInterfaceClass::eKeloDfu, path));
  Orbis::deliverDeviceBroadcast(broadcast(Orbis::kDeviceRemoveComplete, eInterfaceClass::eKeloDfu, path));
  EXPECT_EQ(reports.m_removals, std::vector<std::string>{path}) << "the path is forgotten after its removal";
  EXPECT_TRUE(otherReports.m_arrivals.empty());
  EXPECT_TRUE(otherReports.m_removals.empty()) << "a path that did not match is removed silently";

  // Stopped: the factory no longer listens.
  factory.stop();
  // After stop, an arrival broadcast adds nothing.
  Orbis::deliverDeviceBroadcast(broadcast(Orbis::kDeviceArrival, eInterfaceClass::eKeloDfu, path));
  EXPECT_EQ(reports.m_arrivals.size(), 2u);
}

TEST_F(SimFactoryWatch, FollowsAUnitThroughDetachAndBack)
{
  // Virtual time lets the test advance the detach delay without waiting for it.
  useVirtualTime();
  UnitConfig config;
  config.detachDelay = 1s;
  const size_t unit = plug(config);
  const std::string runTimePath = pathOf(unit);

  // Every interface of the maker's DFU class, whatever its ids.
  USBDeviceFactory factory;
  Reports reports(factory);
  // With ids 0 and the DFU magic key, the filter matches any DFU interface, including the one with
  // the DFU-mode product id after the unit reattaches.
  ASSERT_TRUE(factory.enumerate(USBDeviceFilter{eFilterKindDfu, 0, 0, "kelodfu-guid-magic", "IOUSBDevice"}, true));
  ASSERT_EQ(reports.m_arrivals, std::vector<std::string>{runTimePath});

  {
    uint32_t error = 0;
    // The handle is closed at the end of this scope, before the test waits for the removal.
    auto handle = Driver::DeviceHandle::open(runTimePath, error);
    ASSERT_TRUE(handle);
    uint32_t returned = 0;
    // ioControl returns 0 on success.
    ASSERT_EQ(handle->ioControl(Driver::kRequestDfuDetach, nullptr, 0, nullptr, 0, returned), 0u);
  }
  ASSERT_TRUE(pumpUntil([&] { return !reports.m_removals.empty(); }));
  EXPECT_EQ(reports.m_removals, std::vector<std::string>{runTimePath});

  // Advancing the virtual clock by the detach delay makes the unit reappear.
  m_clock->sleepFor(config.detachDelay, false);
  ASSERT_TRUE(pumpUntil([&] { return reports.m_arrivals.size() == 2; }));
  // pathOf now returns the unit's new interface path, whose product id differs from the run-time
  // one.
  const std::string dfuPath = pathOf(unit);
  EXPECT_EQ(reports.m_arrivals.back(), dfuPath);
  EXPECT_NE(dfuPath.find("pid_4c52"), std::string::npos) << dfuPath;
}

// The first argument is the filter's product id and the second the device's. 0 accepts any device,
// and kEqualProductIdPair also accepts the next id up, but not the reverse and not two ids up.
TEST(FactoryRules, OneProductIdPairCountsAsEqual)
{
  EXPECT_TRUE(acceptsProductId(0, 0x1234));
  EXPECT_TRUE(acceptsProductId(0x4C50, 0x4C50));
  EXPECT_FALSE(acceptsProductId(0x4C50, 0x4C51));
  EXPECT_TRUE(acceptsProductId(kEqualProductIdPair, kEqualProductIdPair + 1));
  EXPECT_FALSE(acceptsProductId(kEqualProductIdPair + 1, kEqualProductIdPair)) << "only upwards";
  EXPECT_FALSE(acceptsProductId(kEqualProductIdPair, kEqualProductIdPair + 2)) << "DFU mode is another id";
}

} // namespace
} // namespace Kelo::Bridge2Tests
