#pragma once
// Device-change broadcasts (device interfaces arriving and leaving, volumes mounted and
// unmounted) delivered to registered listeners on the thread that serves Orbis's event sources.
//
// The broadcasts come from notification sources: the platform's own (volumes) and those that
// lower layers add (the USB driver's interface registry, added by the device library). While
// started, the module is one Orbis event source that watches them all; its name is
// "Kelo-<hash>-DeviceNotificationWindow", the hash being the 64-bit FNV-1a of the application
// name.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kelo::Orbis {

// Broadcast messages. Only a completed arrival or removal reaches listeners.
inline constexpr uint32_t kDeviceArrival = 0x8000;
inline constexpr uint32_t kDeviceQueryRemove = 0x8001;
inline constexpr uint32_t kDeviceRemoveComplete = 0x8004;

// Device types of a broadcast.
inline constexpr uint32_t kDeviceTypeVolume = 2;
inline constexpr uint32_t kDeviceTypeInterface = 5;

// Listener events.
inline constexpr int kDeviceEventArrival = 0;
inline constexpr int kDeviceEventRemoval = 1;

struct tDeviceInterfaceBroadcast {
  std::array<uint8_t, 16> classGuid{}; // the interface class GUID in its usual memory layout
  std::string name;                    // the device interface path
};

struct tDeviceBroadcast {
  uint32_t message = kDeviceArrival;
  uint32_t deviceType = kDeviceTypeInterface;
  std::vector<std::string> volumes;          // volume broadcasts: the mount points, in order
  tDeviceInterfaceBroadcast deviceInterface; // interface broadcasts
};

class DeviceNotificationListener {
public:
  virtual ~DeviceNotificationListener() = default;
  // Every interface broadcast, and broadcasts of types other than volumes and interfaces.
  virtual void onDeviceChange(int /*event*/) {}
  virtual void onDeviceInterfaceChange(int /*event*/, const tDeviceInterfaceBroadcast* /*record*/) {}
  // One call per volume of a broadcast.
  virtual void onVolumeChange(int /*event*/, const char* /*volume*/) {}
};

// Creates the event source. True at once when already started; false when the source cannot be
// made (the caller treats that as fatal).
bool startDeviceNotifications();
// Removes the event source. Listeners and notification sources stay registered.
void stopDeviceNotifications();
bool deviceNotificationsStarted();

// Only while started; otherwise the call is lost. Any thread; a listener may add or remove
// listeners, itself included, from inside a callback.
void addDeviceNotificationListener(DeviceNotificationListener* listener);
// Erases the first occurrence, started or not.
void removeDeviceNotificationListener(DeviceNotificationListener* listener);

// Hands one broadcast to the listeners, on the calling thread.
void deliverDeviceBroadcast(const tDeviceBroadcast& broadcast);

// A notification source: `fd` polls readable (or with priority data) when broadcasts may be
// waiting; `read` returns them without blocking. Sources may be added before the start; they stay
// until removed. Returns an id (never 0).
int addDeviceBroadcastSource(int fd, std::function<std::vector<tDeviceBroadcast>()> read);
void removeDeviceBroadcastSource(int id);

// "Kelo-%zx-DeviceNotificationWindow" with the FNV-1a hash of the application name, computed once.
const std::string& deviceNotificationSourceName();

// 64-bit FNV-1a over the bytes.
uint64_t fnv1a64(std::string_view bytes);

} // namespace Kelo::Orbis
