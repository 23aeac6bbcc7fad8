/*
 * Presents the sim bus as a transport: listDevices scans the bus folder for device sockets,
 * connects to each new one without claiming and reads its descriptors, caching them by socket
 * name; open connects and then claims the device; locate maps an instance to its port path and
 * socket path without connecting. Notifications come from SimWatch objects, one shared behind
 * notificationFd and a new one for each openWatch. m_mutex guards the cache and the shared watch.
 */
#include "driver/sim/SimTransport.h"

#include "driver/ErrorCodes.h"
#include "driver/sim/SimBusFolder.h"
#include "driver/sim/SimConnection.h"
#include "driver/sim/SimWatch.h"
#include "driver/sim/SimWireProtocol.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelo::Driver {

namespace {

constexpr auto kEnumerationLimit = std::chrono::milliseconds(1000);

// Reads the device and configuration descriptors the way a host's enumeration does; false when
// the device does not give them within the limit.
bool readDescriptors(ITransportDevice& device, tTransportDeviceEntry& entry)
{
  // One deadline covers all three transfers, so a slow device costs about a second at most in
  // total.
  const auto deadline = std::chrono::steady_clock::now() + kEnumerationLimit;
  auto left = [&] {
    // At least 1 ms is passed so a transfer after the deadline still gets a short wait rather than
    // a zero limit.
    return std::max(std::chrono::milliseconds(1),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
  };
  Usb::tSetupPacket setup{Usb::kDirectionIn | Usb::kTypeStandard | Usb::kRecipientDevice, Usb::kGetDescriptor,
                          Usb::kDeviceDescriptor << 8, 0, Usb::kDeviceDescriptorLength};
  entry.deviceDescriptor.assign(Usb::kDeviceDescriptorLength, 0);
  auto result = device.controlTransfer(setup, entry.deviceDescriptor.data(), left());
  if (result.status != eTransferStatus::eCompleted || result.length != Usb::kDeviceDescriptorLength)
    return false;

  setup.wValue = Usb::kConfigurationDescriptor << 8;
  // The first 9 bytes of the configuration descriptor carry its total length in bytes 2 and 3,
  // little-endian; e.g. 0x22 0x00 gives 34 bytes, read in full next.
  setup.wLength = 9;
  std::vector<uint8_t> head(9);
  result = device.controlTransfer(setup, head.data(), left());
  if (result.status != eTransferStatus::eCompleted || result.length != 9)
    return false;
  setup.wLength = static_cast<uint16_t>(head[2] | head[3] << 8);
  // A total below the 9-byte header itself is malformed.
  if (setup.wLength < 9)
    return false;
  entry.configurationDescriptor.assign(setup.wLength, 0);
  result = device.controlTransfer(setup, entry.configurationDescriptor.data(), left());
  if (result.status != eTransferStatus::eCompleted || result.length != setup.wLength)
    return false;
  return true;
}

} // namespace

SimTransport::SimTransport() = default;

SimTransport::~SimTransport() = default;

std::vector<tTransportDeviceEntry> SimTransport::listDevices()
{
  const std::filesystem::path folder = SimBus::folder();
  std::string reason;
  // An unsafe or missing folder lists nothing; it is not created here.
  if (!SimBus::prepare(folder, false, reason))
    return {};

  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    // Hidden names (sockets still being set up) and entries that are not sockets are skipped.
    if (SimBus::isDeviceName(name) && item.is_socket(error))
      names.push_back(name);
  }
  // Sorted so devices come back in the same order from scan to scan.
  std::sort(names.begin(), names.end());

  std::lock_guard lock(m_mutex);
  // The cache is keyed by name only, so it is dropped when the folder changes.
  if (folder != m_knownFolder) {
    m_known.clear();
    m_knownFolder = folder;
  }
  std::map<std::string, tTransportDeviceEntry> present;
  std::vector<tTransportDeviceEntry> devices;
  for (const std::string& name : names) {
    auto known = m_known.find(name);
    if (known != m_known.end()) {
      // Known names keep their descriptors without reconnecting, since a name is never reused for
      // another plug.
      present.insert(*known);
      devices.push_back(known->second);
      continue;
    }
    uint32_t code = 0;
    // Enumerating mode lets a device without its read bit still be listed.
    const int socket = SimBus::connectDevice(folder, name, code, true);
    if (socket < 0)
      continue;
    SimConnection connection(socket);
    tTransportDeviceEntry entry;
    entry.instance = SimWire::kInstancePrefix + name;
    entry.location = {SimBus::portPathOfDeviceName(name), (folder / name).string()};
    // A device whose descriptors fail is left out of this list and not cached, so the next listing
    // tries it again.
    if (!readDescriptors(connection, entry))
      continue;
    present.emplace(name, entry);
    devices.push_back(std::move(entry));
  }
  // Names that vanished from the folder fall out of the cache.
  m_known = std::move(present);
  return devices;
}

std::unique_ptr<ITransportDevice> SimTransport::open(std::string_view instance, uint32_t& error)
{
  auto connection = connect(instance, error);
  if (!connection)
    return nullptr;
  // On any failure the connection is destroyed here, which closes its socket.
  switch (connection->claim(kEnumerationLimit)) {
  case eTransferStatus::eCompleted: return connection;
  // Busy means another process holds the device.
  case eTransferStatus::eBusy: error = kErrorSharingViolation; return nullptr;
  case eTransferStatus::eNoDevice: error = kErrorFileNotFound; return nullptr;
  default: error = kErrorGenFailure; return nullptr;
  }
}

tDeviceLocation SimTransport::locate(std::string_view instance)
{
  const std::string_view prefix = SimWire::kInstancePrefix;
  if (instance.substr(0, prefix.size()) != prefix)
    return {};
  const std::string_view name = instance.substr(prefix.size());
  if (!SimBus::isDeviceName(name))
    return {};
  // Built from the name alone; the socket need not exist.
  return {SimBus::portPathOfDeviceName(name), (SimBus::folder() / std::string(name)).string()};
}

std::unique_ptr<SimConnection> SimTransport::connect(std::string_view instance, uint32_t& error)
{
  const std::string_view prefix = SimWire::kInstancePrefix;
  error = kErrorFileNotFound;
  if (instance.substr(0, prefix.size()) != prefix)
    return nullptr;
  const std::filesystem::path folder = SimBus::folder();
  std::string reason;
  // An unsafe folder maps to access denied, while a missing device keeps file-not-found.
  if (!SimBus::prepare(folder, false, reason)) {
    error = kErrorAccessDenied;
    return nullptr;
  }
  const int socket = SimBus::connectDevice(folder, instance.substr(prefix.size()), error);
  if (socket < 0)
    return nullptr;
  return std::make_unique<SimConnection>(socket);
}

std::unique_ptr<ITransportWatch> SimTransport::openWatch()
{
  auto watch = std::make_unique<SimWatch>();
  // A watch whose inotify instance could not be made is reported as none.
  if (watch->fd() < 0)
    return nullptr;
  return watch;
}

int SimTransport::notificationFd()
{
  std::lock_guard lock(m_mutex);
  // Made on the first call and kept, so every caller gets the same descriptor.
  if (!m_shared)
    m_shared = std::make_unique<SimWatch>();
  return m_shared->fd();
}

void SimTransport::drainNotifications()
{
  std::lock_guard lock(m_mutex);
  if (m_shared)
    m_shared->drain();
}

} // namespace Kelo::Driver
