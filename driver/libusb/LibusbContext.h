#pragma once
// One libusb context and the thread that handles its events: completions of asynchronous
// transfers and hotplug callbacks run on that thread. Shared by the transport and its open
// devices, so the context outlives every handle made in it.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

struct libusb_context;

namespace Kelo::Driver {

class LibusbContext {
public:
  // Null when libusb cannot start (no USB on this machine, no usbfs): the transport then has no
  // devices.
  static std::shared_ptr<LibusbContext> create();
  ~LibusbContext();
  LibusbContext(const LibusbContext&) = delete;
  LibusbContext& operator=(const LibusbContext&) = delete;

  libusb_context* get() const { return m_context; }
  // Starts the event thread unless it runs already.
  void startEvents();

private:
  explicit LibusbContext(libusb_context* context);
  void run();

  libusb_context* const m_context;
  std::mutex m_mutex;
  std::thread m_events; // guarded by m_mutex
  std::atomic<bool> m_stop{false};
};

} // namespace Kelo::Driver
