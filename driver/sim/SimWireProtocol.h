#pragma once
// The sim bus: how the driver's sim transport talks to simulated devices (vtr-device-sim).
//
// Bus. A folder, mode 0700 and owned by the user: $KELO_USB_SIM_DIR when set, else
// $XDG_RUNTIME_DIR/kelo-usb-sim, else /tmp/kelo-usb-sim-<uid>. A folder owned by another user or
// open to others is refused by both sides. Each device on the bus is one listening Unix-domain
// socket (SOCK_SEQPACKET) in the folder; its file name is the device's id (the instance less its
// "sim." prefix): lower-case letters, digits, '.', '-' and '_'. A device plugs in by binding a
// hidden name (starting with '.') and renaming it into place once it listens, so a watcher never
// sees a socket that refuses connections; it unplugs by unlinking its name and closing every
// connection. A name is used for one plug only: a device that comes back (after DETACH, after a
// reboot) comes back under a new name. Both sides check the peer's user with SO_PEERCRED and
// close connections of other users. A device its user may not open (real hardware without the
// udev rule) is a socket without its owner's read bit (mode 0200): the bus still enumerates it,
// but hosts refuse to open it with error 5, as root too.
//
// Connection. One per open handle; a device serves any number of them, one message at a time,
// in arrival order. Every message is one packet: an 8-byte header, then its payload.
//
//   host -> device
//     kSetup     sequence = transfer number chosen by the host (new for each transfer)
//                payload  = the 8-byte SETUP packet, then for a host-to-device transfer exactly
//                           wLength bytes of OUT data (header.length = their count)
//     kCancel    the host gave up on transfer `sequence`; the device drops it if still queued
//                and never answers it. No answer.
//     kReset     bus reset of the device's port (USB 2.0 §7.1.7.5). Answered by kResetDone with
//                the same sequence; the device may unplug right after (re-enumeration).
//     kClaim     the host's process takes the device for itself, as a host claims an interface.
//                Answered by kClaimDone with the same sequence: kAck when the device is free or
//                already held by connections of the same process, kBusy when another process
//                holds it. The hold lasts until the process's last claiming connection closes.
//
//   device -> host
//     kComplete  answer to transfer `sequence`: status kAck (data stage and status stage done;
//                for device-to-host, header.length IN bytes follow, at most wLength) or kStall.
//     kResetDone the reset `sequence` was seen (kAck), or refused (kBusy).
//     kClaimDone the answer to kClaim `sequence`.
//
//   A device held by one process answers class and vendor requests and resets of any other
//   process with kBusy and does not carry them out; standard requests (descriptors) stay open to
//   all, so every process can still list the device.
//
//   No answer: a device that does not answer a transfer simply sends nothing; the host's limit
//   ends the wait and it sends kCancel. Disconnect: the device closes the connection (the host
//   reads end-of-file or a reset connection) and its socket name is gone from the folder.
//   Answers that do not match the transfer waiting (late answers to cancelled transfers) are
//   dropped by the host.

#include "driver/Usb.h"

#include <cstddef>
#include <cstdint>

namespace Kelo::Driver::SimWire {

enum class eMessage : uint8_t {
  eSetup = 0x01,
  eCancel = 0x02,
  eReset = 0x03,
  eClaim = 0x04,
  eComplete = 0x81,
  eResetDone = 0x83,
  eClaimDone = 0x84,
};

enum class eCompletion : uint8_t {
  eAck = 0,
  eStall = 1,
  eBusy = 2, // the device is held by another process
};

struct __attribute__((packed)) tHeader {
  eMessage type = eMessage::eSetup;
  eCompletion status = eCompletion::eAck; // the answers only
  uint16_t length = 0;                    // data bytes that follow the header (and the SETUP packet)
  uint32_t sequence = 0;
};
static_assert(sizeof(tHeader) == 8);

// The SETUP packet as it travels, little-endian.
struct __attribute__((packed)) tSetup {
  uint8_t bmRequestType = 0;
  uint8_t bRequest = 0;
  uint16_t wValue = 0;
  uint16_t wIndex = 0;
  uint16_t wLength = 0;
};
static_assert(sizeof(tSetup) == 8);

inline tSetup toWire(const Usb::tSetupPacket& setup)
{
  return {setup.bmRequestType, setup.bRequest, setup.wValue, setup.wIndex, setup.wLength};
}
inline Usb::tSetupPacket fromWire(const tSetup& setup)
{
  return {setup.bmRequestType, setup.bRequest, setup.wValue, setup.wIndex, setup.wLength};
}

// The largest packet either side sends: header, SETUP packet and a full 64 KiB data stage.
inline constexpr size_t kMaxMessage = sizeof(tHeader) + sizeof(tSetup) + 0xFFFF;

inline constexpr const char* kInstancePrefix = "sim.";
inline constexpr const char* kBusFolderVariable = "KELO_USB_SIM_DIR";

} // namespace Kelo::Driver::SimWire
