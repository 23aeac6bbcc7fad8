#pragma once
// The objects behind libusb's opaque handles, as this front keeps them: a context watches the sim
// bus, a device is one plug of a simulated unit, a handle is one connection to it. Devices and
// handles are shared between threads the way libusb allows: every operation here is thread-safe.

#include "driver/ITransport.h"
#include "driver/sim/SimConnection.h"
#include "driver/sim/SimTransport.h"

#include <libusb.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kelo::SimFront {

// The bus number every simulated unit reports; a real host's buses count from 1.
inline constexpr uint8_t kBusNumber = 1;
// usbfs refuses control transfers with a data stage longer than one page; libusb on Linux checks
// it before submitting, and so does this front, so that hosts meet the same limit here.
inline constexpr int kLargestControlData = 4096;

class Context;

class Device {
public:
  Device(Context& context, const Driver::tTransportDeviceEntry& entry, uint8_t address, uint8_t port);

  Context& context() const { return m_context; }
  const std::string& instance() const { return m_instance; }
  const std::vector<uint8_t>& deviceDescriptor() const { return m_deviceDescriptor; }
  const std::vector<uint8_t>& configuration() const { return m_configuration; }
  uint8_t address() const { return m_address; }
  uint8_t port() const { return m_port; }
  uint16_t vendorId() const;
  uint16_t productId() const;
  uint8_t deviceClass() const;

  void ref() { m_references.fetch_add(1); }
  // Deletes the device when the last reference goes.
  void unref();

protected:
  ~Device() = default;

private:
  Context& m_context;
  const std::string m_instance;
  const std::vector<uint8_t> m_deviceDescriptor;
  const std::vector<uint8_t> m_configuration;
  const uint8_t m_address;
  const uint8_t m_port;
  std::atomic<int> m_references{1};
};

class Handle {
public:
  Handle(libusb_device* device, std::unique_ptr<Driver::SimConnection> connection);
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  libusb_device* device() const { return m_device; }
  int claim(int interface);
  int release(int interface);
  int setAltSetting(int interface, int alternate);
  int controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, unsigned char* data,
                      uint16_t length, unsigned int timeout);
  int reset();

  // Asynchronous control transfers: carried one at a time by the handle's worker, completed
  // through the context's event handling.
  int submit(libusb_transfer* transfer);
  int cancel(libusb_transfer* transfer);

private:
  void work();
  void carry(libusb_transfer* transfer);
  bool interfaceExists(int interface, int alternate) const;

  libusb_device* const m_device;
  const std::unique_ptr<Driver::SimConnection> m_connection;
  std::mutex m_mutex; // guards everything below
  std::condition_variable m_wake;
  uint32_t m_claimed = 0;
  std::deque<libusb_transfer*> m_queue;
  libusb_transfer* m_current = nullptr;
  bool m_currentCancelled = false;
  bool m_stopping = false;
  std::thread m_worker;
};

class Context {
public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The units on the bus now, each with one reference for the caller.
  std::vector<libusb_device*> devices();
  Driver::SimTransport& bus() { return m_bus; }
  // A finished asynchronous transfer; its callback runs in the next event handling.
  void complete(libusb_transfer* transfer);
  int handleEvents(const timeval* limit, int* completed);
  void interrupt();

  int registerHotplug(int events, int flags, int vendorId, int productId, int deviceClass,
                      libusb_hotplug_callback_fn callback, void* userData, libusb_hotplug_callback_handle* handle);
  void deregisterHotplug(libusb_hotplug_callback_handle handle);

private:
  struct tHotplug {
    libusb_hotplug_callback_handle handle = 0;
    int events = 0;
    int vendorId = LIBUSB_HOTPLUG_MATCH_ANY;
    int productId = LIBUSB_HOTPLUG_MATCH_ANY;
    int deviceClass = LIBUSB_HOTPLUG_MATCH_ANY;
    libusb_hotplug_callback_fn callback = nullptr;
    void* userData = nullptr;
  };

  // Compares the bus with what hotplug callbacks last saw and tells them the difference.
  void dispatchHotplug();
  static bool matches(const tHotplug& hotplug, libusb_device* device, libusb_hotplug_event event);

  Driver::SimTransport m_bus;
  std::mutex m_mutex;                              // guards everything below
  std::map<std::string, libusb_device*> m_present; // by instance; each holds one reference
  std::map<std::string, uint8_t> m_ports;          // by unit: the port a unit keeps across plugs
  uint8_t m_nextAddress = 1;
  std::deque<libusb_transfer*> m_completed;
  const int m_wake;
  std::vector<tHotplug> m_hotplugs;
  libusb_hotplug_callback_handle m_nextHotplug = 1;
  std::map<std::string, libusb_device*> m_hotplugSeen; // what hotplug callbacks know, one reference each
};

} // namespace Kelo::SimFront

struct libusb_context final : Kelo::SimFront::Context {};

struct libusb_device final : Kelo::SimFront::Device {
  using Device::Device;
};

struct libusb_device_handle final : Kelo::SimFront::Handle {
  using Handle::Handle;
};
