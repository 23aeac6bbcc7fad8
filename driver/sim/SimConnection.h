#pragma once
// One open device of the sim bus: a connection to its socket carrying the messages of
// SimWireProtocol.h.

#include "driver/ITransport.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Kelo::Driver {

class SimConnection : public ITransportDevice {
public:
  // Takes ownership of a connected socket.
  explicit SimConnection(int socket);
  ~SimConnection() override;
  SimConnection(const SimConnection&) = delete;
  SimConnection& operator=(const SimConnection&) = delete;

  tTransferResult controlTransfer(const Usb::tSetupPacket& setup, uint8_t* data,
                                  std::chrono::milliseconds limit) override;
  eTransferStatus resetPort(std::chrono::milliseconds limit) override;
  void cancelAll() override;

  // Takes the device for this process (SimWireProtocol.h, kClaim): eCompleted, or eBusy when
  // another process holds it.
  eTransferStatus claim(std::chrono::milliseconds limit);

private:
  enum class eWait { eAnswered, eTimedOut, eCancelled, eGone, eFailed };
  using TimePoint = std::chrono::steady_clock::time_point;

  // Takes the pipe unless the deadline passes or a cancel arrives first; releasePipe gives it back.
  eWait acquirePipe(TimePoint deadline, uint64_t generation);
  void releasePipe();
  bool send(const void* message, size_t size);
  // Sends a header and its payload as one packet, the payload straight from the caller's memory.
  bool send(const void* head, size_t headSize, const void* payload, size_t payloadSize);
  // A message without payload that the device answers with `answerType`; its status decides.
  eTransferStatus exchange(uint8_t messageType, uint8_t answerType, std::chrono::milliseconds limit);
  // Waits for the answer of `sequence` of the given type; the answer lands in m_reply.
  eWait awaitAnswer(uint8_t type, uint32_t sequence, TimePoint deadline, uint64_t generation, size_t& length);
  void sendCancel(uint32_t sequence);

  const int m_socket;
  const int m_cancelEvent;
  // The default pipe carries one transfer at a time: m_pipeBusy under m_pipeMutex.
  std::mutex m_pipeMutex;
  std::condition_variable m_pipeFree;
  bool m_pipeBusy = false;
  std::atomic<uint64_t> m_cancelGeneration{0};
  std::atomic<bool> m_gone{false};
  uint32_t m_nextSequence = 1;  // used by the holder of the pipe
  std::vector<uint8_t> m_reply; // used by the holder of the pipe
};

} // namespace Kelo::Driver
