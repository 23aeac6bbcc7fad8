#include "orbis/DeviceNotifications.h"

#include "orbis/DeviceNotificationWindow.h"
#include "orbis/Diagnostics.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace Kelo::Orbis {

namespace {

std::atomic<bool> started{false};
std::mutex startMutex; // serialises start and stop

// Recursive: listeners add and remove listeners from inside their callbacks.
std::recursive_mutex listenersMutex;
std::vector<DeviceNotificationListener*> listeners;

int listenerEvent(uint32_t message)
{
  return message == kDeviceArrival ? kDeviceEventArrival : kDeviceEventRemoval;
}

// Calls `call` on each listener in list order, reading the list afresh at every step so that a
// callback may change it.
template <typename Call> void forEachListener(Call call)
{
  for (size_t i = 0; i < listeners.size(); ++i)
    call(listeners[i]);
}

} // namespace

uint64_t fnv1a64(std::string_view bytes)
{
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

const std::string& deviceNotificationSourceName()
{
  static const std::string name = [] {
    char text[64];
    std::snprintf(text, sizeof text, "Kelo-%zx-DeviceNotificationWindow",
                  static_cast<size_t>(fnv1a64(applicationName())));
    return std::string(text);
  }();
  return name;
}

bool startDeviceNotifications()
{
  std::lock_guard lock(startMutex);
  if (started)
    return true;
  if (!DETAIL::openNotificationWindow())
    return false;
  started = true;
  return true;
}

void stopDeviceNotifications()
{
  std::lock_guard lock(startMutex);
  if (!started)
    return;
  DETAIL::closeNotificationWindow();
  started = false;
}

bool deviceNotificationsStarted()
{
  return started;
}

void addDeviceNotificationListener(DeviceNotificationListener* listener)
{
  if (!started)
    return;
  std::lock_guard lock(listenersMutex);
  listeners.push_back(listener);
}

void removeDeviceNotificationListener(DeviceNotificationListener* listener)
{
  // Honoured even while stopped: a listener destroyed then must not stay in the list to be
  // called after the next start.
  std::lock_guard lock(listenersMutex);
  const auto found = std::find(listeners.begin(), listeners.end(), listener);
  if (found != listeners.end())
    listeners.erase(found);
}

void deliverDeviceBroadcast(const tDeviceBroadcast& broadcast)
{
  if (broadcast.message != kDeviceArrival && broadcast.message != kDeviceRemoveComplete)
    return;
  const int event = listenerEvent(broadcast.message);

  if (broadcast.deviceType == kDeviceTypeVolume) {
    // One volume at a time, in order, each under its own hold of the lock.
    for (const auto& volume : broadcast.volumes) {
      std::lock_guard lock(listenersMutex);
      forEachListener([&](DeviceNotificationListener* listener) { listener->onVolumeChange(event, volume.c_str()); });
    }
    return;
  }

  std::lock_guard lock(listenersMutex);
  if (broadcast.deviceType == kDeviceTypeInterface) {
    // A listener that removes itself gets no further call for this broadcast, and the one that
    // moved into its place is not skipped.
    for (size_t i = 0; i < listeners.size();) {
      DeviceNotificationListener* listener = listeners[i];
      listener->onDeviceChange(event);
      if (i < listeners.size() && listeners[i] == listener)
        listener->onDeviceInterfaceChange(event, &broadcast.deviceInterface);
      if (i < listeners.size() && listeners[i] == listener)
        ++i;
    }
    return;
  }
  forEachListener([&](DeviceNotificationListener* listener) { listener->onDeviceChange(event); });
}

} // namespace Kelo::Orbis
