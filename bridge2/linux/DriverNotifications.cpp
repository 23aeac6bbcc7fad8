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

bool attachDriverNotifications()
{
  static std::once_flag once;
  static bool attached = false;
  std::call_once(once, [] {
    // Lives for the whole process: Orbis keeps calling it while device notifications run.
    static auto* registry = new Driver::InterfaceRegistry();
    if (registry->notificationFd() < 0)
      return;
    Orbis::addDeviceBroadcastSource(registry->notificationFd(), [] {
      std::vector<Orbis::tDeviceBroadcast> broadcasts;
      for (const auto& change : registry->takeChanges()) {
        Orbis::tDeviceBroadcast broadcast;
        broadcast.message = change.event == Driver::tInterfaceChange::eEvent::eArrival ? Orbis::kDeviceArrival
                                                                                         : Orbis::kDeviceRemoveComplete;
        broadcast.deviceType = Orbis::kDeviceTypeInterface;
        broadcast.deviceInterface.classGuid = guidBytes(Driver::classGuid(change.interface.interfaceClass));
        broadcast.deviceInterface.name = change.interface.path;
        broadcasts.push_back(std::move(broadcast));
      }
      return broadcasts;
    });
    attached = true;
  });
  return attached;
}

} // namespace Kelo::Bridge2
