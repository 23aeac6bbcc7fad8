#pragma once
// One watcher's view of arrivals and removals on the USB buses: its own udev monitor, and its own
// event that the transport's libusb hotplug callback signals. Either makes fd() readable.

#include "driver/ITransport.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Kelo::Driver {

class UdevMonitor;

class LibusbWatch;

// The watches of one transport, which its hotplug callback signals. Shared by the transport and
// its watches, so that either may go first.
class LibusbWatchList {
public:
  void add(LibusbWatch* watch);
  void remove(LibusbWatch* watch);
  void announce();

private:
  std::mutex m_mutex;
  std::vector<LibusbWatch*> m_watches;
};

class LibusbWatch : public ITransportWatch {
public:
  // Null when no descriptor can be made.
  static std::unique_ptr<LibusbWatch> create(std::shared_ptr<LibusbWatchList> list);
  ~LibusbWatch() override;
  LibusbWatch(const LibusbWatch&) = delete;
  LibusbWatch& operator=(const LibusbWatch&) = delete;

  int fd() const override { return m_epoll; }
  void drain() override;
  // Makes fd() readable; any thread.
  void announce();

private:
  LibusbWatch(std::shared_ptr<LibusbWatchList> list, int epoll, int event);

  const std::shared_ptr<LibusbWatchList> m_list;
  const int m_epoll;
  const int m_event;
  std::unique_ptr<UdevMonitor> m_udev;
};

} // namespace Kelo::Driver
