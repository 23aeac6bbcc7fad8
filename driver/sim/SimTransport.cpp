#include "driver/sim/SimTransport.h"

#include "driver/ErrorCodes.h"
#include "driver/sim/SimBusFolder.h"
#include "driver/sim/SimConnection.h"
#include "driver/sim/SimWireProtocol.h"

#include <algorithm>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kelo::Driver {

namespace {

constexpr auto kEnumerationLimit = std::chrono::milliseconds(1000);

// Reads the device and configuration descriptors the way a host's enumeration does; false when
// the device does not give them within the limit.
bool readDescriptors(ITransportDevice& device, tTransportDeviceEntry& entry)
{
  const auto deadline = std::chrono::steady_clock::now() + kEnumerationLimit;
  auto left = [&] {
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
  setup.wLength = 9;
  std::vector<uint8_t> head(9);
  result = device.controlTransfer(setup, head.data(), left());
  if (result.status != eTransferStatus::eCompleted || result.length != 9)
    return false;
  setup.wLength = static_cast<uint16_t>(head[2] | head[3] << 8);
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

SimTransport::~SimTransport()
{
  if (m_inotify >= 0)
    close(m_inotify);
}

std::vector<tTransportDeviceEntry> SimTransport::listDevices()
{
  const std::filesystem::path folder = SimBus::folder();
  std::string reason;
  if (!SimBus::prepare(folder, false, reason))
    return {};

  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    if (SimBus::isDeviceName(name) && item.is_socket(error))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());

  std::lock_guard lock(m_mutex);
  if (folder != m_knownFolder) {
    m_known.clear();
    m_knownFolder = folder;
  }
  std::map<std::string, tTransportDeviceEntry> present;
  std::vector<tTransportDeviceEntry> devices;
  for (const std::string& name : names) {
    auto known = m_known.find(name);
    if (known != m_known.end()) {
      present.insert(*known);
      devices.push_back(known->second);
      continue;
    }
    uint32_t code = 0;
    const int socket = SimBus::connectDevice(folder, name, code);
    if (socket < 0)
      continue;
    SimConnection connection(socket);
    tTransportDeviceEntry entry;
    entry.instance = SimWire::kInstancePrefix + name;
    if (!readDescriptors(connection, entry))
      continue;
    present.emplace(name, entry);
    devices.push_back(std::move(entry));
  }
  m_known = std::move(present);
  return devices;
}

std::unique_ptr<ITransportDevice> SimTransport::open(std::string_view instance, uint32_t& error)
{
  const std::string_view prefix = SimWire::kInstancePrefix;
  error = kErrorFileNotFound;
  if (instance.substr(0, prefix.size()) != prefix)
    return nullptr;
  const std::filesystem::path folder = SimBus::folder();
  std::string reason;
  if (!SimBus::prepare(folder, false, reason)) {
    error = kErrorAccessDenied;
    return nullptr;
  }
  const int socket = SimBus::connectDevice(folder, instance.substr(prefix.size()), error);
  if (socket < 0)
    return nullptr;
  return std::make_unique<SimConnection>(socket);
}

bool SimTransport::watchFolder(const std::filesystem::path& folder)
{
  if (m_inotify < 0)
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_inotify < 0)
    return false;
  if (m_watch >= 0 && folder == m_watchedFolder)
    return true;
  if (m_watch >= 0)
    inotify_rm_watch(m_inotify, m_watch);
  m_watch = -1;
  m_watchedFolder.clear();
  std::string reason;
  // Watching needs the folder before any device plugs in, so the watcher makes it.
  if (!SimBus::prepare(folder, true, reason))
    return false;
  m_watch = inotify_add_watch(m_inotify, folder.c_str(),
    IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF);
  if (m_watch < 0)
    return false;
  m_watchedFolder = folder;
  return true;
}

int SimTransport::notificationFd()
{
  std::lock_guard lock(m_mutex);
  watchFolder(SimBus::folder());
  return m_inotify;
}

void SimTransport::drainNotifications()
{
  std::lock_guard lock(m_mutex);
  if (m_inotify < 0)
    return;
  alignas(inotify_event) char buffer[4096];
  bool folderGone = false;
  for (;;) {
    const ssize_t length = read(m_inotify, buffer, sizeof buffer);
    if (length <= 0)
      break;
    for (ssize_t at = 0; at < length;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
        folderGone = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  if (folderGone) {
    m_watch = -1;
    m_watchedFolder.clear();
  }
  watchFolder(SimBus::folder());
}

} // namespace Kelo::Driver
