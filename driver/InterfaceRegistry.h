#pragma once
// The driver's list of device interfaces: which interfaces of which class are present, and a
// pollable descriptor that tells when interfaces arrive or leave.

#include "driver/ITransport.h"
#include "driver/InterfaceClass.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kelo::Driver {

class PollSet;

struct tDeviceInterface {
  std::string path; // makeDevicePath form
  eInterfaceClass interfaceClass = eInterfaceClass::eUsbDevice;
  std::string transport; // "sim", "libusb"
  std::string instance;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t release = 0;     // bcdDevice
  uint8_t dfuProtocol = 0;  // 1 run-time mode, 2 DFU mode, 0 no DFU interface
  tDeviceLocation location; // the device's port path and node
};

struct tInterfaceChange {
  enum class eEvent { eArrival = 0, eRemoval = 1 };
  eEvent event = eEvent::eArrival;
  tDeviceInterface interface;
};

// The classes a device registers under, from its descriptors: every device the standard USB
// class; a HID interface the HID class; the maker's devices with a DFU interface "kelodfu", plus
// "keloiap" in run-time mode or "kelobd" in DFU mode.
std::vector<tDeviceInterface> interfacesOf(const tTransportDeviceEntry& device, const std::string& transport);

class InterfaceRegistry {
public:
  // Over the transports of this build.
  InterfaceRegistry();
  explicit InterfaceRegistry(std::vector<std::shared_ptr<ITransport>> transports);
  ~InterfaceRegistry();
  InterfaceRegistry(const InterfaceRegistry&) = delete;
  InterfaceRegistry& operator=(const InterfaceRegistry&) = delete;

  // The interfaces present now, of one class or of all, ordered by transport and instance.
  std::vector<tDeviceInterface> present(std::optional<eInterfaceClass> interfaceClass = std::nullopt);

  // Polls readable when interfaces may have arrived or left; call takeChanges() then. The
  // registry owns it. -1 when no transport can watch its bus.
  int notificationFd() const;

  // Arrivals and removals since the registry was made or last asked, removals first. Does not
  // block; returns nothing when nothing changed.
  std::vector<tInterfaceChange> takeChanges();

private:
  std::vector<tDeviceInterface> scan();

  std::vector<std::shared_ptr<ITransport>> m_transports;
  std::vector<std::unique_ptr<ITransportWatch>> m_watches; // this registry's own
  std::unique_ptr<PollSet> m_notifications;
  std::map<std::string, tDeviceInterface> m_snapshot; // by path
};

} // namespace Kelo::Driver
