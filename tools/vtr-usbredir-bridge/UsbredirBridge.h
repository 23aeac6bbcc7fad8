#pragma once
// Serves one simulated unit as the device side of usbredir, so that an emulated host controller
// (and the guest's USB stack behind it) meets the unit as a USB device: it announces the unit
// with its descriptors when it plugs in, carries the guest's control transfers to the unit's DFU
// state machine and back, and announces a disconnect whenever the unit leaves the bus (DETACH,
// reboot, injected faults), then the new device when it comes back.

#include "tools/vtr-device-sim/SimServer.h"
#include "tools/vtr-usbredir-bridge/SimUnitLink.h"

#include <usbredirparser.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Kelo::UsbredirBridge {

class UsbredirBridge {
public:
  using Log = std::function<void(const std::string&)>;

  // `server` serves the unit with index `unit`; `peer` is the connected usbredir stream (not owned).
  UsbredirBridge(DeviceSim::SimServer& server, size_t unit, int peer, Log log);
  ~UsbredirBridge();
  UsbredirBridge(const UsbredirBridge&) = delete;
  UsbredirBridge& operator=(const UsbredirBridge&) = delete;

  // Serves until the peer hangs up or `stopFd` becomes readable. False when the peer's stream
  // broke or could not be parsed.
  bool run(int stopFd);

private:
  struct tPendingTransfer {
    uint64_t id = 0;
    usb_redir_control_packet_header header{};
  };

  // Connects to the unit when it has plugged in under a name not yet seen, and announces it.
  void followUnit();
  void announce();
  void leave(const char* reason);
  void takeAnswers();
  void answerControl(uint64_t id, usb_redir_control_packet_header header, uint8_t status,
                     std::span<const uint8_t> data = {});
  bool flush();
  void log(const std::string& text) const;

  // usbredir callbacks, with the bridge as their private pointer.
  static int readPeer(void* self, uint8_t* data, int count);
  static int writePeer(void* self, uint8_t* data, int count);
  static void parserLog(void* self, int level, const char* message);
  static void hello(void* self, usb_redir_hello_header* header);
  static void reset(void* self);
  static void setConfiguration(void* self, uint64_t id, usb_redir_set_configuration_header* header);
  static void getConfiguration(void* self, uint64_t id);
  static void setAltSetting(void* self, uint64_t id, usb_redir_set_alt_setting_header* header);
  static void getAltSetting(void* self, uint64_t id, usb_redir_get_alt_setting_header* header);
  static void startInterruptReceiving(void* self, uint64_t id, usb_redir_start_interrupt_receiving_header* header);
  static void stopInterruptReceiving(void* self, uint64_t id, usb_redir_stop_interrupt_receiving_header* header);
  static void cancelDataPacket(void* self, uint64_t id);
  static void controlPacket(void* self, uint64_t id, usb_redir_control_packet_header* header, uint8_t* data,
                            int length);
  static void interruptPacket(void* self, uint64_t id, usb_redir_interrupt_packet_header* header, uint8_t* data,
                              int length);
  static void bulkPacket(void* self, uint64_t id, usb_redir_bulk_packet_header* header, uint8_t* data, int length);
  static void disconnectAck(void* self);

  DeviceSim::SimServer& m_server;
  const size_t m_unit;
  const int m_peer;
  const Log m_log;
  usbredirparser* m_parser = nullptr;
  bool m_peerGone = false;
  bool m_helloSeen = false;
  bool m_announced = false;
  uint8_t m_configuration = 0;
  std::string m_plugName; // the unit's plug last connected to
  SimUnitLink m_link;
  std::map<uint32_t, tPendingTransfer> m_pending; // by the unit's sequence number
};

} // namespace Kelo::UsbredirBridge
