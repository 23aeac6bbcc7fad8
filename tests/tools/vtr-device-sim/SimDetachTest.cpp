// DETACH and re-enumeration: the unit leaves the bus and comes back in DFU mode with its product
// id plus 2 and the same serial number, unless a fault says otherwise. Runs in virtual time.

#include "driver/Dfu.h"
#include "driver/ErrorCodes.h"
#include "driver/RequestCodes.h"
#include "driver/VendorIds.h"
#include "orbis/VirtualClock.h"
#include "tests/support/SimFixture.h"
#include "tools/vtr-device-sim/SimulatorClock.h"

#include <cstring>

namespace Kelo::DeviceSimTests {
namespace {

using namespace TestSupport;
using namespace Driver;
using namespace std::chrono_literals;
using DeviceSim::UnitConfig;

class SimDetach : public VirtualTimeSimFixture {
protected:
  // Returns kErrorFileNotFound when the unit cannot be opened, so callers compare against a driver
  // error code in every case.
  uint32_t detach(size_t unit)
  {
    auto handle = open(unit);
    if (!handle)
      return kErrorFileNotFound;
    std::vector<uint8_t> reply;
    return request(*handle, kRequestDfuDetach, reply);
  }
};

TEST_F(SimDetach, DetachedUnitComesBackInDfuModeWithTheSameSerialNumber)
{
  UnitConfig config;
  config.serial = "VTR61-0042";
  config.detachDelay = 2s;
  const size_t unit = plug(config);
  InterfaceRegistry registry;
  // Before the detach the unit shows exactly one DFU interface.
  ASSERT_EQ(registry.present(eInterfaceClass::eKeloDfu).size(), 1u);

  ASSERT_EQ(detach(unit), kErrorSuccess);
  // DFU 1.1 §5.1: wValue carries wDetachTimeOut, wIndex the run-time DFU interface.
  const auto log = m_server->requestLog(unit);
  // The driver sends DETACH on its own, so exactly one request is logged.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].request, Dfu::eRequest::eDetach);
  // 0x21 marks a class request to an interface, host to device.
  EXPECT_EQ(log[0].setup.bmRequestType, 0x21);
  EXPECT_EQ(log[0].setup.wValue, config.dfu.detachTimeoutMs);
  // In run-time mode the DFU interface is interface 1; after re-enumeration it is interface 0, as
  // checked below.
  EXPECT_EQ(log[0].setup.wIndex, 1);
  const auto removals = awaitChanges(registry);
  // Four removals but only three arrivals below: the run-time unit has one more interface than in
  // DFU mode.
  ASSERT_EQ(removals.size(), 4u);
  for (const auto& change : removals)
    EXPECT_EQ(change.event, tInterfaceChange::eEvent::eRemoval);
  EXPECT_TRUE(registry.present().empty());

  // With detachDelay at 2 s, the unit is still absent after 1.9 s of virtual time and arrives once
  // the remaining 100 ms pass.
  m_clock->sleepFor(1900ms, false);
  EXPECT_TRUE(registry.present().empty());
  m_clock->sleepFor(100ms, false);
  const auto arrivals = awaitChanges(registry);
  ASSERT_EQ(arrivals.size(), 3u); // usb, kelodfu, kelobd: no HID interface in DFU mode
  for (const auto& change : arrivals) {
    EXPECT_EQ(change.event, tInterfaceChange::eEvent::eArrival);
    EXPECT_EQ(change.interface.productId, kVantor61ProductId + 2);
    EXPECT_EQ(change.interface.dfuProtocol, Dfu::kProtocolDfuMode);
    EXPECT_NE(change.interface.interfaceClass, eInterfaceClass::eHid);
  }

  auto handle = open(unit);
  ASSERT_TRUE(handle);
  EXPECT_EQ(readSerial(*handle), "VTR61-0042");
  std::vector<uint8_t> reply;
  ASSERT_EQ(request(*handle, kRequestDfuInfo, reply, 7), kErrorSuccess);
  EXPECT_EQ(reply[0], 2);
  EXPECT_EQ(reply[6], 0); // the DFU interface is interface 0 in DFU mode
  ASSERT_EQ(request(*handle, kRequestDfuGetState, reply, 1), kErrorSuccess);
  // A unit that has just entered DFU mode reports dfuIDLE.
  EXPECT_EQ(reply[0], static_cast<uint8_t>(Dfu::eState::eDfuIdle));
}

TEST_F(SimDetach, DriverResetsADeviceThatDoesNotDetachByItself)
{
  UnitConfig config;
  // With willDetach false the unit does not leave by itself, so the driver must reset it; the
  // server logs that reset with reason detach.
  config.dfu.willDetach = false;
  const size_t unit = plug(config);
  ASSERT_EQ(detach(unit), kErrorSuccess);
  EXPECT_TRUE(m_server->waitForEvent("event=reset", 2s));
  EXPECT_TRUE(m_server->waitForEvent("reason=detach", 2s));
  // Once detachDelay has passed after the reset, the unit is plugged in DFU mode.
  m_clock->sleepFor(config.detachDelay, false);
  const auto status = m_server->unitStatus(unit);
  EXPECT_TRUE(status.plugged);
  EXPECT_TRUE(status.dfuMode);
}

TEST_F(SimDetach, DetachFaults)
{
  UnitConfig refused;
  refused.dfu.detachRefused = true;
  const size_t stays = plug(refused);
  // A refused detach comes back as kErrorGenFailure, and the unit stays in run-time mode.
  EXPECT_EQ(detach(stays), kErrorGenFailure);
  EXPECT_FALSE(m_server->unitStatus(stays).dfuMode);

  UnitConfig lost;
  lost.serial = "LOST";
  lost.neverReappear = true;
  const size_t gone = plug(lost);
  EXPECT_EQ(detach(gone), kErrorSuccess);
  // 60 s of virtual time is well past the detach delay, yet a unit set to never reappear stays
  // unplugged and leaves no interface in the registry.
  m_clock->sleepFor(60s, false);
  EXPECT_FALSE(m_server->unitStatus(gone).plugged);
  InterfaceRegistry registry;
  for (const auto& interface : registry.present())
    EXPECT_EQ(interface.instance.find("lost"), std::string::npos) << interface.path;
  // The other unit is untouched.
  EXPECT_TRUE(interfaceOf(stays, eInterfaceClass::eKeloIap));
}

TEST_F(SimDetach, SeveralControllersAtOnce)
{
  std::vector<size_t> units;
  for (int model : {49, 61, 88}) {
    UnitConfig config;
    config.model = model;
    units.push_back(plug(config));
  }
  InterfaceRegistry registry;
  ASSERT_EQ(registry.present(eInterfaceClass::eKeloDfu).size(), 3u);
  ASSERT_EQ(detach(units[1]), kErrorSuccess);
  // After 1 s only the detached model 61 shows its product id plus 2; the other two keep their
  // run-time ids.
  m_clock->sleepFor(1s, false);
  std::vector<uint16_t> productIds;
  for (const auto& interface : registry.present(eInterfaceClass::eKeloDfu))
    productIds.push_back(interface.productId);
  std::sort(productIds.begin(), productIds.end());
  EXPECT_EQ(productIds, (std::vector<uint16_t>{kVantor49ProductId, kVantor61ProductId + 2, kVantor88ProductId}));
  // eKeloBd appears only for the unit in DFU mode, while eKeloIap remains for the two units still
  // in run-time mode.
  EXPECT_EQ(registry.present(eInterfaceClass::eKeloBd).size(), 1u);
  EXPECT_EQ(registry.present(eInterfaceClass::eKeloIap).size(), 2u);
}

} // namespace
} // namespace Kelo::DeviceSimTests
