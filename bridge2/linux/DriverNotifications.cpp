#include "bridge2/linux/DriverNotifications.h"

#include "driver/ITransport.h"
#include "driver/InterfaceRegistry.h"
#include "orbis/DeviceNotifications.h"

#include <mutex>

namespace Kelo::Bridge2 {

std::array<uint8_t, 16> guidBytes(const Driver::tGuid& guid)
{
  std::array<uint8_t, 16> bytes{};
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(guid.data1 >> (8 * i));
  bytes[4] = static_cast<uint8_t>(guid.data2);
  bytes[5] = static_cast<uint8_t>(guid.data2 >> 8);
  bytes[6] = static_cast<uint8_t>(guid.data3);
  bytes[7] = static_cast<uint8_t>(guid.data3 >> 8);
  for (int i = 0; i < 8; ++i)
    bytes[8 + i] = guid.data4[i];
  return bytes;
}

std::vector<std::string> presentInterfacePaths(const Driver::tGuid& classGuid)
{
  std::vector<std::string> paths;
  const auto interfaceClass = Driver::classFromGuid(classGuid);
  if (!interfaceClass)
    return paths; // a class the driver does not register: nothing is present
  for (const auto& transport : Driver::transports())
    for (const auto& device : transport->listDevices())
      for (const auto& interface : Driver::interfacesOf(device, transport->name()))
        if (interface.interfaceClass == *interfaceClass)
          paths.push_back(interface.path);
  return paths;
}

namespace {

std::vector<Orbis::tDeviceBroadcast> broadcastsOf(const std::vector<Driver::tInterfaceChange>& changes)
{
  std::vector<Orbis::tDeviceBroadcast> broadcasts;
  for (const auto& change : changes) {
    Orbis::tDeviceBroadcast broadcast;
    broadcast.message = change.event == Driver::tInterfaceChange::eEvent::eArrival ? Orbis::kDeviceArrival
                                                                                   : Orbis::kDeviceRemoveComplete;
    broadcast.deviceType = Orbis::kDeviceTypeInterface;
    broadcast.deviceInterface.classGuid = guidBytes(Driver::classGuid(change.interface.interfaceClass));
    broadcast.deviceInterface.name = change.interface.path;
    broadcasts.push_back(std::move(broadcast));
  }
  return broadcasts;
}

// Lives for the whole process: Orbis keeps asking it while device notifications run. Used on the
// thread that serves Orbis's event sources only.
Driver::InterfaceRegistry* registry = nullptr;

} // namespace

bool attachDriverNotifications()
{
  static std::once_flag once;
  std::call_once(once, [] {
    auto* made = new Driver::InterfaceRegistry();
    if (made->notificationFd() < 0) {
      delete made;
      return;
    }
    registry = made;
    Orbis::addDeviceBroadcastSource(registry->notificationFd(), [] { return broadcastsOf(registry->takeChanges()); });
  });
  if (!registry)
    return false;
  // Changes not yet pumped go out now, so that a new watcher's listing and the registry's picture
  // of the bus start from the same moment.
  for (const auto& broadcast : broadcastsOf(registry->takeChanges()))
    Orbis::deliverDeviceBroadcast(broadcast);
  return true;
}

} // namespace Kelo::Bridge2
