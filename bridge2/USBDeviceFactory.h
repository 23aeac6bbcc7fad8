#pragma once
// Finds the device interfaces that a filter selects: lists the present interfaces of the filter's
// class, reads each candidate's identity when the filter asks for ids, and reports every match
// through the arrival callback. When watching, later arrivals and removals of the class are
// reported too, on the thread that serves Orbis's event sources; a watching factory belongs to
// that thread.

#include "bridge2/USBDeviceFilter.h"
#include "bridge2/USBDeviceOSHandle.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kelo::Bridge2 {

class USBDeviceFactory {
public:
  class OSImpl;
  using Callback = std::function<void(const USBDeviceOSHandle&, const USBDeviceFilter&)>;

  USBDeviceFactory();
  // Stops, then drops the callbacks.
  ~USBDeviceFactory();
  USBDeviceFactory(const USBDeviceFactory&) = delete;
  USBDeviceFactory& operator=(const USBDeviceFactory&) = delete;

  // Either may be empty.
  void setCallbacks(Callback arrival, Callback removal);

  // Reports the present matches through the arrival callback before returning. True when the
  // interface list could be obtained, whether or not anything matched. With `watch`, keeps
  // reporting arrivals and removals until stop(); device notifications must have been started.
  bool enumerate(const USBDeviceFilter& filter, bool watch);
  // Clears the result, forgets the paths seen and stops watching.
  void stop();

  bool enumerated() const { return m_result; }
  // The candidates of the last enumeration (and the arrivals since) that the driver refused to
  // open with access denied (5): on Linux, devices this user has no permission for.
  const std::vector<std::string>& refusedPaths() const;

private:
  friend class OSImpl;

  std::unique_ptr<OSImpl> m_impl;
  bool m_result = false;
  Callback m_arrival;
  Callback m_removal;
};

} // namespace Kelo::Bridge2
