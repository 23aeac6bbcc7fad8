#pragma once
// The transport contract: how the driver reaches USB devices. A transport lists the devices on
// its bus, opens them and carries control transfers and port resets; the driver turns its request
// codes into those transfers and turns transfer outcomes into error codes (DeviceHandle.cpp), so
// the translation is the same whatever carries the bytes.
//
// Transports: "sim" (sim/SimTransport.h, devices served by vtr-device-sim over Unix-domain
// sockets) and "libusb" (real hardware). Each transport's devices are named by an instance text
// that starts with the transport's name and a full stop ("sim.vtr61-0001.1f2a-0-1"); the instance
// is the part of a device interface path between the second and third '#'.

#include "driver/Usb.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kelo::Driver {

enum class eTransferStatus {
  eCompleted, // the status stage was acknowledged; the length holds the data bytes moved
  eStalled,   // the device answered with STALL (refused or does not support the request)
  eTimedOut,  // no answer within the limit; the transfer was cancelled before the call returned
  eCancelled, // cancelAll() ended it
  eNoDevice,  // the device is gone from the bus (or never was there)
  eBusy,      // another process holds the device (it claimed it); nothing was sent to the device
  eFailed,    // any other failure: a malformed answer, a broken connection
};

struct tTransferResult {
  eTransferStatus status = eTransferStatus::eFailed;
  uint32_t length = 0;
};

// One opened device. Thread-safe: any thread may call any operation.
class ITransportDevice {
public:
  virtual ~ITransportDevice() = default;

  // Carries one control transfer on the default pipe: SETUP, data stage, status stage (USB 2.0
  // §8.5.3). `data` holds setup.wLength bytes: the OUT data of a host-to-device transfer, room for
  // the IN data otherwise (a device may send fewer). Waits at most `limit`, counting the wait for
  // a transfer of another thread to finish (the default pipe carries one transfer at a time); a
  // transfer not finished in time is cancelled before the call returns eTimedOut, and a late
  // answer to it is never delivered to a later transfer.
  virtual tTransferResult controlTransfer(const Usb::tSetupPacket& setup, uint8_t* data,
                                          std::chrono::milliseconds limit) = 0;

  // Signals a bus reset on the device's port (USB 2.0 §7.1.7.5). eCompleted once the device has
  // seen it; the device may then leave the bus and enumerate again under another instance.
  virtual eTransferStatus resetPort(std::chrono::milliseconds limit) = 0;

  // Ends every transfer of this device in progress or waiting for its turn with eCancelled.
  virtual void cancelAll() = 0;
};

// Tells one watcher when devices may have arrived on or left a transport's bus.
class ITransportWatch {
public:
  virtual ~ITransportWatch() = default;
  // Polls readable when devices may have arrived or left. The watch owns it (or, for the
  // default watch, the transport).
  virtual int fd() const = 0;
  // Consumes what made fd() readable; the transport's listDevices() then shows the new bus.
  virtual void drain() = 0;
};

// Where a device sits, in the terms a Linux user knows it by.
struct tDeviceLocation {
  // The USB port path as the kernel names the device under /sys/bus/usb/devices: the bus, then
  // the port on the root hub and on each hub below it ("1-2.3"). It stays the same when the
  // device enumerates again (after DETACH, after a reboot), as long as it stays in that port.
  // Empty when the transport does not know it.
  std::string portPath;
  // The file that stands for the device: "/dev/bus/usb/001/005" for hardware, the socket of a
  // simulated unit. Empty when the transport does not know it.
  std::string node;
};

// A device present on a transport's bus, as the host's enumeration sees it.
struct tTransportDeviceEntry {
  std::string instance;                         // "<transport>.<id>", lower case, no '#', '&' or '\'
  std::vector<uint8_t> deviceDescriptor;        // 18 bytes
  std::vector<uint8_t> configurationDescriptor; // the whole configuration (wTotalLength bytes)
  tDeviceLocation location;
};

class ITransport {
public:
  virtual ~ITransport() = default;

  // "sim" or "libusb"; the first part of every instance of this transport.
  virtual const char* name() const = 0;

  // The devices on the bus now. Reading descriptors of a device that does not answer takes at
  // most a second; such a device is left out.
  virtual std::vector<tTransportDeviceEntry> listDevices() = 0;

  // Opens a device by its instance and takes it for this process, as a host claims an interface:
  // opens inside one process share the device, while another process's open fails with 32 until
  // every handle of this process is closed. Null with a Windows error code (2 not present, 5
  // access denied, 32 in use by another program, 1167 gone) when it cannot be opened.
  virtual std::unique_ptr<ITransportDevice> open(std::string_view instance, uint32_t& error) = 0;

  // Where the device of an instance sits; empty fields when it is not on the bus (or the transport
  // cannot tell). Opens nothing, so it needs no permission.
  virtual tDeviceLocation locate(std::string_view instance) = 0;

  // A descriptor that polls readable when devices may have arrived or left, or -1 when the
  // transport cannot watch its bus. The transport owns it; every user of it shares it.
  virtual int notificationFd() = 0;
  // Consumes what made notificationFd() readable; listDevices() then shows the new bus.
  virtual void drainNotifications() = 0;

  // A watch of the bus for one watcher, or null when the transport cannot watch. The default
  // hands out notificationFd() and drainNotifications(), which all watchers share, so the first
  // to drain takes the news; a transport that can give each watcher its own overrides this (the
  // interface registry uses it, and a process may hold several registries).
  virtual std::unique_ptr<ITransportWatch> openWatch();
};

// The transports of this build, in listing order. The sim transport follows KELO_USB_SIM_DIR
// (read each time it is used) so that tests may point it at a bus of their own.
const std::vector<std::shared_ptr<ITransport>>& transports();
// The transport named by the first part of an instance; null when there is none.
std::shared_ptr<ITransport> transportForInstance(std::string_view instance);
// Where the device behind a device interface path sits (ITransport::locate).
tDeviceLocation locateDevice(std::string_view devicePath);

} // namespace Kelo::Driver
