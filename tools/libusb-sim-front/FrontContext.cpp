#include "tools/libusb-sim-front/FrontObjects.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Kelo::SimFront {

namespace {

// libusb_handle_events() without a limit waits this long, as libusb itself does.
constexpr int kLongestEventWaitMs = 60000;

// A unit keeps its port across plugs (DETACH, reboot); the sim bus names each plug
// "<unit>-<plug count>", so the part before the last '-' stands for the unit.
std::string unitOf(const std::string& instance)
{
  const size_t dash = instance.rfind('-');
  return dash == std::string::npos ? instance : instance.substr(0, dash);
}

// The port a unit keeps across plugs: one table for the process, so that every libusb context
// sees a unit on the same port whatever order it learnt of the units in.
uint8_t portOf(const std::string& instance)
{
  static std::mutex mutex;
  static std::map<std::string, uint8_t> ports; // by unit
  std::lock_guard lock(mutex);
  const std::string unit = unitOf(instance);
  auto port = ports.find(unit);
  if (port == ports.end())
    port = ports.emplace(unit, static_cast<uint8_t>(ports.size() % 255 + 1)).first;
  return port->second;
}

// USB 2.0 §9.1.2: addresses 1-127. A host hands them out in turn; here every libusb context of
// every process must give a plug the same one, so that an instance ("libusb.001-042") names the
// same unit everywhere: the address follows from the unit's name, and the next plug of the unit
// (after DETACH, after a reboot) takes the next address, as re-enumeration does. A clash with a
// present device moves on to the next free address.
uint8_t addressOf(const std::string& instance, const std::map<std::string, libusb_device*>& taken)
{
  uint32_t hash = 2166136261u; // FNV-1a of the unit's name
  for (const char c : unitOf(instance)) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  const size_t dash = instance.rfind('-');
  const uint32_t plug = dash == std::string::npos ? 0 : static_cast<uint32_t>(std::atoi(instance.c_str() + dash + 1));
  uint8_t address = static_cast<uint8_t>((hash + plug) % 127 + 1);
  for (int tries = 0; tries < 127; ++tries) {
    const bool used =
        std::any_of(taken.begin(), taken.end(), [&](const auto& entry) { return entry.second->address() == address; });
    if (!used)
      break;
    address = static_cast<uint8_t>(address % 127 + 1);
  }
  return address;
}

} // namespace

Context::Context() : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Context::~Context()
{
  for (auto& [instance, device] : m_present)
    device->unref();
  for (auto& [instance, device] : m_hotplugSeen)
    device->unref();
  if (m_wake >= 0)
    close(m_wake);
}

std::vector<libusb_device*> Context::devices()
{
  const auto entries = m_bus.listDevices();
  std::lock_guard lock(m_mutex);
  std::map<std::string, libusb_device*> now;
  for (const auto& entry : entries) {
    if (auto known = m_present.find(entry.instance); known != m_present.end()) {
      now.insert(*known);
      m_present.erase(known);
      continue;
    }
    const uint8_t address = addressOf(entry.instance, now);
    now.emplace(entry.instance, new libusb_device(*this, entry, address, portOf(entry.instance)));
  }
  for (auto& [instance, device] : m_present)
    device->unref();
  m_present = std::move(now);

  std::vector<libusb_device*> result;
  for (auto& [instance, device] : m_present) {
    device->ref();
    result.push_back(device);
  }
  return result;
}

void Context::complete(libusb_transfer* transfer)
{
  {
    std::lock_guard lock(m_mutex);
    m_completed.push_back(transfer);
  }
  interrupt();
}

void Context::interrupt()
{
  const uint64_t one = 1;
  [[maybe_unused]] auto written = write(m_wake, &one, sizeof one);
}

int Context::handleEvents(const timeval* limit, int* completed)
{
  int waitMs = kLongestEventWaitMs;
  if (limit)
    waitMs = static_cast<int>(limit->tv_sec * 1000 + (limit->tv_usec + 999) / 1000);
  bool watching = false;
  {
    std::lock_guard lock(m_mutex);
    if (!m_completed.empty() || (completed && *completed))
      waitMs = 0;
    watching = !m_hotplugs.empty();
  }
  const int busFd = watching ? m_bus.notificationFd() : -1;
  pollfd fds[2] = {{m_wake, POLLIN, 0}, {busFd, POLLIN, 0}};
  const int ready = poll(fds, busFd >= 0 ? 2 : 1, waitMs);
  if (ready < 0 && errno != EINTR)
    return LIBUSB_ERROR_IO;
  if (ready > 0 && (fds[0].revents & POLLIN)) {
    uint64_t count = 0;
    [[maybe_unused]] auto read = ::read(m_wake, &count, sizeof count);
  }
  if (busFd >= 0 && ready > 0 && (fds[1].revents & POLLIN)) {
    m_bus.drainNotifications();
    dispatchHotplug();
  }

  std::deque<libusb_transfer*> done;
  {
    std::lock_guard lock(m_mutex);
    done.swap(m_completed);
  }
  for (libusb_transfer* transfer : done) {
    const bool free = (transfer->flags & LIBUSB_TRANSFER_FREE_TRANSFER) != 0;
    if (transfer->callback)
      transfer->callback(transfer);
    if (free)
      libusb_free_transfer(transfer);
  }
  return LIBUSB_SUCCESS;
}

bool Context::matches(const tHotplug& hotplug, libusb_device* device, libusb_hotplug_event event)
{
  return (hotplug.events & event) != 0 &&
         (hotplug.vendorId == LIBUSB_HOTPLUG_MATCH_ANY || hotplug.vendorId == device->vendorId()) &&
         (hotplug.productId == LIBUSB_HOTPLUG_MATCH_ANY || hotplug.productId == device->productId()) &&
         (hotplug.deviceClass == LIBUSB_HOTPLUG_MATCH_ANY || hotplug.deviceClass == device->deviceClass());
}

int Context::registerHotplug(int events, int flags, int vendorId, int productId, int deviceClass,
                             libusb_hotplug_callback_fn callback, void* userData,
                             libusb_hotplug_callback_handle* handle)
{
  if (!callback || (events & ~(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT)) || !events)
    return LIBUSB_ERROR_INVALID_PARAM;
  tHotplug hotplug{0, events, vendorId, productId, deviceClass, callback, userData};
  // Arm the bus watch before the first look, so that nothing plugged after it is missed.
  m_bus.notificationFd();
  auto present = devices();
  {
    std::lock_guard lock(m_mutex);
    hotplug.handle = m_nextHotplug++;
    m_hotplugs.push_back(hotplug);
    for (libusb_device* device : present)
      if (!m_hotplugSeen.contains(device->instance())) {
        device->ref();
        m_hotplugSeen.emplace(device->instance(), device);
      }
  }
  if (handle)
    *handle = hotplug.handle;
  bool finished = false;
  for (libusb_device* device : present) {
    if (!finished && (flags & LIBUSB_HOTPLUG_ENUMERATE) &&
        matches(hotplug, device, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED))
      finished = hotplug.callback(static_cast<libusb_context*>(this), device, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED,
                                  hotplug.userData) != 0;
    device->unref();
  }
  if (finished)
    deregisterHotplug(hotplug.handle);
  return LIBUSB_SUCCESS;
}

void Context::deregisterHotplug(libusb_hotplug_callback_handle handle)
{
  std::lock_guard lock(m_mutex);
  std::erase_if(m_hotplugs, [handle](const tHotplug& hotplug) { return hotplug.handle == handle; });
}

void Context::dispatchHotplug()
{
  auto present = devices();
  std::vector<std::pair<libusb_device*, libusb_hotplug_event>> events;
  std::vector<tHotplug> hotplugs;
  {
    std::lock_guard lock(m_mutex);
    hotplugs = m_hotplugs;
    std::map<std::string, libusb_device*> now;
    for (libusb_device* device : present) {
      if (auto seen = m_hotplugSeen.find(device->instance()); seen != m_hotplugSeen.end()) {
        now.insert(*seen);
        m_hotplugSeen.erase(seen);
        device->unref();
      } else {
        now.emplace(device->instance(), device); // keeps the reference devices() gave
        device->ref();
        events.emplace_back(device, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
      }
    }
    // What is left has gone: the event keeps the reference until it has been told.
    for (auto& [instance, device] : m_hotplugSeen)
      events.emplace(events.begin(), device, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    m_hotplugSeen = std::move(now);
  }
  std::vector<libusb_hotplug_callback_handle> finished;
  for (auto& [device, event] : events) {
    for (const auto& hotplug : hotplugs)
      if (matches(hotplug, device, event) &&
          std::find(finished.begin(), finished.end(), hotplug.handle) == finished.end() &&
          hotplug.callback(static_cast<libusb_context*>(this), device, event, hotplug.userData) != 0)
        finished.push_back(hotplug.handle);
    device->unref();
  }
  for (auto handle : finished)
    deregisterHotplug(handle);
}

} // namespace Kelo::SimFront
