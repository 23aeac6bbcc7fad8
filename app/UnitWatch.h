#pragma once
// Tells when a unit of the family arrives or leaves, so the window follows the user's plugging
// without a RESCAN. The handlers run on the thread that serves Orbis's event sources (the
// window's loop).

#include "bridge2/USBDeviceFactory.h"

#include <functional>
#include <string>

namespace Kelo {

class UnitWatch {
public:
  using Handler = std::function<void(const std::string& path)>;

  UnitWatch() = default;
  ~UnitWatch() { stop(); }
  UnitWatch(const UnitWatch&) = delete;
  UnitWatch& operator=(const UnitWatch&) = delete;

  // Units already present are not reported. False when the family's filter or the device
  // notifications are missing.
  bool start(Handler arrived, Handler removed);
  void stop() { m_factory.stop(); }

private:
  Bridge2::USBDeviceFactory m_factory;
  Handler m_arrived;
  Handler m_removed;
  bool m_listing = false;
};

} // namespace Kelo
