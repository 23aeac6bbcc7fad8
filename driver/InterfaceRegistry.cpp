/*
 * Turns each transport's device entries into device interfaces, one for every class a device
 * registers under, and keeps a snapshot keyed by path. Construction opens a watch on each
 * transport that offers one, adds its descriptor to a PollSet whose own descriptor notificationFd
 * returns, and then takes the first snapshot. takeChanges drains the watches, rescans, and
 * compares the result with the snapshot before replacing it. present also rescans but leaves the
 * snapshot untouched, so it never hides a change from takeChanges.
 */
#include "driver/InterfaceRegistry.h"

#include "driver/Descriptors.h"
#include "driver/DevicePath.h"
#include "driver/Dfu.h"
#include "driver/Usb.h"
#include "driver/VendorIds.h"
#include "driver/linux/PollSet.h"

namespace Kelo::Driver {

std::vector<tDeviceInterface> interfacesOf(const tTransportDeviceEntry& device, const std::string& transport)
{
  const auto descriptor = parseDeviceDescriptor(device.deviceDescriptor);
  const auto interfaces = parseConfiguration(device.configurationDescriptor);
  // If either descriptor fails to parse, the device is dropped entirely; it does not even get the
  // USB device class.
  if (!descriptor || !interfaces)
    return {};

  tDeviceInterface base;
  base.transport = transport;
  base.instance = device.instance;
  base.location = device.location;
  base.vendorId = descriptor->vendorId;
  base.productId = descriptor->productId;
  base.release = descriptor->bcdDevice;
  const auto dfu = findDfuInterface(*interfaces);
  // Set to 0 when there is no DFU interface. Each interface copied from `base` inherits this
  // value.
  base.dfuProtocol = dfu ? dfu->interfaceProtocol : 0;

  // Every parsed device gets the USB device class. The HID class is added once, however many HID
  // interfaces the device has.
  std::vector<eInterfaceClass> classes{eInterfaceClass::eUsbDevice};
  for (const auto& interface : *interfaces)
    if (interface.interfaceClass == Usb::kClassHid) {
      classes.push_back(eInterfaceClass::eHid);
      break;
    }
  // The maker's classes need both the maker's vendor id and a DFU interface. A DFU protocol other
  // than run-time or DFU mode still gets kelodfu, and nothing more.
  if (descriptor->vendorId == kVendorId && dfu) {
    classes.push_back(eInterfaceClass::eKeloDfu);
    if (dfu->interfaceProtocol == Dfu::kProtocolRunTime)
      classes.push_back(eInterfaceClass::eKeloIap);
    else if (dfu->interfaceProtocol == Dfu::kProtocolDfuMode)
      classes.push_back(eInterfaceClass::eKeloBd);
  }

  std::vector<tDeviceInterface> result;
  for (eInterfaceClass interfaceClass : classes) {
    tDeviceInterface interface = base;
    interface.interfaceClass = interfaceClass;
    // The class goes into the path alongside the device fields. The snapshot keys interfaces by
    // this path, and emplace keeps the first of any two entries that share one.
    interface.path = makeDevicePath(base.vendorId, base.productId, base.release, base.instance, interfaceClass);
    result.push_back(std::move(interface));
  }
  return result;
}

InterfaceRegistry::InterfaceRegistry() : InterfaceRegistry(transports()) {}

InterfaceRegistry::InterfaceRegistry(std::vector<std::shared_ptr<ITransport>> transports)
    : m_transports(std::move(transports)), m_notifications(std::make_unique<PollSet>())
{
  // A transport whose openWatch returns null is still scanned, but it adds nothing to the poll
  // set.
  for (const auto& transport : m_transports)
    if (auto watch = transport->openWatch()) {
      m_notifications->add(watch->fd());
      m_watches.push_back(std::move(watch));
    }
  // Taking this first snapshot means the first takeChanges reports only what changed after
  // construction.
  for (auto& interface : scan())
    m_snapshot.emplace(interface.path, std::move(interface));
}

InterfaceRegistry::~InterfaceRegistry() = default;

int InterfaceRegistry::notificationFd() const
{
  return m_notifications->fd();
}

std::vector<tDeviceInterface> InterfaceRegistry::scan()
{
  std::vector<tDeviceInterface> all;
  for (const auto& transport : m_transports)
    for (const auto& device : transport->listDevices())
      for (auto& interface : interfacesOf(device, transport->name()))
        all.push_back(std::move(interface));
  return all;
}

std::vector<tDeviceInterface> InterfaceRegistry::present(std::optional<eInterfaceClass> interfaceClass)
{
  std::vector<tDeviceInterface> result;
  for (auto& interface : scan())
    if (!interfaceClass || interface.interfaceClass == *interfaceClass)
      result.push_back(std::move(interface));
  return result;
}

std::vector<tInterfaceChange> InterfaceRegistry::takeChanges()
{
  // Watches are drained before the scan, so a notification raised during the scan stays pending
  // and makes the descriptor readable again.
  for (const auto& watch : m_watches)
    watch->drain();
  std::map<std::string, tDeviceInterface> now;
  for (auto& interface : scan())
    now.emplace(interface.path, std::move(interface));

  std::vector<tInterfaceChange> changes;
  // Removals are collected before arrivals, each ordered by path because std::map iterates in
  // sorted order. Replacing one unit with another therefore yields the old path's removal, then
  // the new path's arrival.
  for (const auto& [path, interface] : m_snapshot)
    if (!now.contains(path))
      changes.push_back({tInterfaceChange::eEvent::eRemoval, interface});
  for (const auto& [path, interface] : now)
    if (!m_snapshot.contains(path))
      changes.push_back({tInterfaceChange::eEvent::eArrival, interface});
  m_snapshot = std::move(now);
  return changes;
}

} // namespace Kelo::Driver
