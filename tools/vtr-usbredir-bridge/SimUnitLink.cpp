/*
 * Holds one non-blocking socket to a simulated unit and frames SimWire messages on it: a header,
 * then for transfers the wire setup and any OUT data. Transfers and resets draw sequence numbers
 * from one counter; receive pairs nothing itself, so callers match answers by sequence, as
 * transferNow does. A send that cannot get through, or a received message that is short, mis-sized
 * or of an unexpected type, closes the socket; after that sends fail and receive reports the unit
 * gone.
 */
#include "tools/vtr-usbredir-bridge/SimUnitLink.h"

#include "driver/sim/SimBusFolder.h"
#include "driver/sim/SimWireProtocol.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Kelo::UsbredirBridge {

namespace SimWire = Driver::SimWire;

SimUnitLink::~SimUnitLink()
{
  close();
}

bool SimUnitLink::connect(const std::filesystem::path& folder, const std::string& name, std::string& error)
{
  // Connecting again first drops any earlier socket.
  close();
  uint32_t code = 0;
  const int socket = Driver::SimBus::connectDevice(folder, name, code);
  if (socket < 0) {
    error = "cannot connect to " + name + " (error " + std::to_string(code) + ")";
    return false;
  }
  const int flags = fcntl(socket, F_GETFL);
  // The new socket is closed here on failure, since m_socket does not hold it yet.
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
    error = std::string("cannot make the unit's connection non-blocking: ") + std::strerror(errno);
    ::close(socket);
    return false;
  }
  m_socket = socket;
  // The buffer holds the largest message the protocol allows, so one recv takes a whole message.
  m_buffer.resize(SimWire::kMaxMessage);
  return true;
}

void SimUnitLink::close()
{
  if (m_socket >= 0)
    ::close(m_socket);
  m_socket = -1;
}

bool SimUnitLink::sendMessage(const void* bytes, size_t size)
{
  if (m_socket < 0)
    return false;
  // A packet socket takes a message whole or not at all; the unit reads as fast as it answers,
  // so a full queue means it is gone or stuck, and waiting a little tells which.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (send(m_socket, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(size))
      return true;
    if (errno != EAGAIN && errno != EINTR)
      break;
    pollfd writable{m_socket, POLLOUT, 0};
    poll(&writable, 1, 10);
  }
  close();
  return false;
}

std::optional<uint32_t> SimUnitLink::sendTransfer(const Driver::Usb::tSetupPacket& setup, std::span<const uint8_t> out)
{
  SimWire::tHeader header;
  header.type = SimWire::eMessage::eSetup;
  header.sequence = m_nextSequence++;
  // A device-to-host transfer sends no data; the length counts only a host-to-device data stage.
  header.length = static_cast<uint16_t>(setup.deviceToHost() ? 0 : out.size());
  const SimWire::tSetup wireSetup = SimWire::toWire(setup);
  std::vector<uint8_t> message(sizeof header + sizeof wireSetup + header.length);
  std::memcpy(message.data(), &header, sizeof header);
  std::memcpy(message.data() + sizeof header, &wireSetup, sizeof wireSetup);
  if (header.length > 0)
    std::memcpy(message.data() + sizeof header + sizeof wireSetup, out.data(), header.length);
  if (!sendMessage(message.data(), message.size()))
    return std::nullopt;
  return uint32_t{header.sequence};
}

void SimUnitLink::sendCancel(uint32_t sequence)
{
  SimWire::tHeader header;
  header.type = SimWire::eMessage::eCancel;
  // A cancel takes no new sequence: it names the transfer it cancels.
  header.sequence = sequence;
  sendMessage(&header, sizeof header);
}

void SimUnitLink::sendReset()
{
  SimWire::tHeader header;
  header.type = SimWire::eMessage::eReset;
  // A reset draws from the same counter as transfers, so the two never share a number.
  header.sequence = m_nextSequence++;
  sendMessage(&header, sizeof header);
}

SimUnitLink::eReceive SimUnitLink::receive(tSimAnswer& answer)
{
  if (m_socket < 0)
    return eReceive::eGone;
  const ssize_t received = recv(m_socket, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT);
  if (received < 0 && (errno == EAGAIN || errno == EINTR))
    return eReceive::eNothing;
  SimWire::tHeader header;
  // Fewer bytes than a header covers end of file (0) and any error other than EAGAIN or EINTR
  // (-1).
  if (received < static_cast<ssize_t>(sizeof header)) {
    close(); // end of file or a reset connection: the unit left the bus
    return eReceive::eGone;
  }
  std::memcpy(&header, m_buffer.data(), sizeof header);
  // The header's length must account for every byte received, and only completions and reset
  // answers are expected.
  if (static_cast<size_t>(received) != sizeof header + header.length ||
      (header.type != SimWire::eMessage::eComplete && header.type != SimWire::eMessage::eResetDone)) {
    close();
    return eReceive::eGone;
  }
  answer.sequence = header.sequence;
  answer.reset = header.type == SimWire::eMessage::eResetDone;
  answer.stalled = header.status == SimWire::eCompletion::eStall;
  answer.data.assign(m_buffer.begin() + sizeof header, m_buffer.begin() + static_cast<ptrdiff_t>(received));
  return eReceive::eAnswer;
}

std::optional<std::vector<uint8_t>> SimUnitLink::transferNow(const Driver::Usb::tSetupPacket& setup,
                                                             std::chrono::milliseconds limit)
{
  const auto sequence = sendTransfer(setup, {});
  if (!sequence)
    return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    tSimAnswer answer;
    const eReceive result = receive(answer);
    if (result == eReceive::eGone)
      return std::nullopt;
    // Reset answers and answers to other sequences are dropped while waiting.
    if (result == eReceive::eAnswer && !answer.reset && answer.sequence == *sequence) {
      if (answer.stalled)
        return std::nullopt;
      return std::move(answer.data);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Under a millisecond left truncates to 0 and counts as the deadline; the unit is told to drop
    // the transfer.
    if (left.count() <= 0) {
      sendCancel(*sequence);
      return std::nullopt;
    }
    pollfd readable{m_socket, POLLIN, 0};
    // Waits until the unit has something to read or the time left runs out, then the loop checks
    // again.
    poll(&readable, 1, static_cast<int>(left.count()));
  }
}

} // namespace Kelo::UsbredirBridge
