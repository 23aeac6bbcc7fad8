#pragma once
// The bridge's connection to one simulated unit on its sim bus, carrying the messages of
// driver/sim/SimWireProtocol.h without waiting: transfers go out as the emulated host controller
// sends them and their answers come back whenever the unit gives them, or never (a unit that
// stops answering).

#include "driver/Usb.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Kelo::UsbredirBridge {

struct tSimAnswer {
  uint32_t sequence = 0;
  bool reset = false; // the answer to a bus reset, not to a transfer
  bool stalled = false;
  std::vector<uint8_t> data; // IN data of a completed transfer
};

class SimUnitLink {
public:
  SimUnitLink() = default;
  ~SimUnitLink();
  SimUnitLink(const SimUnitLink&) = delete;
  SimUnitLink& operator=(const SimUnitLink&) = delete;

  // Connects to the unit plugged under `name`; false with a reason.
  bool connect(const std::filesystem::path& folder, const std::string& name, std::string& error);
  void close();
  bool connected() const { return m_socket >= 0; }
  int fd() const { return m_socket; }

  // Sends a transfer (USB 2.0 §8.5.3: SETUP, then `out` as the data stage of a host-to-device
  // transfer); returns its sequence number, or nothing when the unit is gone.
  std::optional<uint32_t> sendTransfer(const Driver::Usb::tSetupPacket& setup, std::span<const uint8_t> out);
  void sendCancel(uint32_t sequence);
  void sendReset();

  enum class eReceive { eAnswer, eNothing, eGone };
  // Takes one waiting message off the connection without blocking.
  eReceive receive(tSimAnswer& answer);

  // One transfer carried to its end, for enumeration before any other traffic: waits at most
  // `limit`; nothing on a stall, a time-out or a unit that left.
  std::optional<std::vector<uint8_t>> transferNow(const Driver::Usb::tSetupPacket& setup,
                                                  std::chrono::milliseconds limit);

private:
  bool sendMessage(const void* bytes, size_t size);

  int m_socket = -1;
  uint32_t m_nextSequence = 1;
  std::vector<uint8_t> m_buffer;
};

} // namespace Kelo::UsbredirBridge
