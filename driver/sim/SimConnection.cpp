/*
 * Carries control transfers, port resets and claims for one sim device over its SEQPACKET socket,
 * one request at a time. Each request takes the pipe (m_pipeBusy under m_pipeMutex), numbers
 * itself from m_nextSequence, sends one packet and waits in awaitAnswer for the matching answer,
 * then gives the pipe back through a scope guard. cancelAll bumps m_cancelGeneration and signals
 * an eventfd, waking both waiters on the pipe and a poll in awaitAnswer; each request compares
 * against the generation it read at its start, so only requests begun before the cancel end as
 * cancelled. m_gone latches once the socket fails and turns later requests into eNoDevice.
 */
#include "driver/sim/SimConnection.h"

#include "driver/sim/SimWireProtocol.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Kelo::Driver {

namespace {

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
  // Rounds up so a deadline 0.2 ms away still polls for 1 ms instead of returning at once; a
  // passed deadline gives 0, which poll treats as no wait.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

SimConnection::SimConnection(int socket)
    : m_socket(socket), m_cancelEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_reply(SimWire::kMaxMessage)
{
}

SimConnection::~SimConnection()
{
  close(m_socket);
  if (m_cancelEvent >= 0)
    close(m_cancelEvent);
}

void SimConnection::cancelAll()
{
  {
    std::lock_guard lock(m_pipeMutex);
    // Incremented under the pipe mutex so a waiter in acquirePipe cannot check its predicate, miss
    // the change and then sleep through the notify.
    m_cancelGeneration.fetch_add(1);
  }
  m_pipeFree.notify_all();
  const uint64_t one = 1;
  // The eventfd wakes a thread blocked in poll inside awaitAnswer, which the condition variable
  // cannot reach.
  [[maybe_unused]] auto written = write(m_cancelEvent, &one, sizeof one);
}

SimConnection::eWait SimConnection::acquirePipe(TimePoint deadline, uint64_t generation)
{
  std::unique_lock lock(m_pipeMutex);
  const bool free =
      m_pipeFree.wait_until(lock, deadline, [&] { return !m_pipeBusy || m_cancelGeneration.load() != generation; });
  // Cancellation is checked first, so a cancel wins even if the pipe became free at the same
  // moment.
  if (m_cancelGeneration.load() != generation)
    return eWait::eCancelled;
  if (!free)
    return eWait::eTimedOut;
  m_pipeBusy = true;
  return eWait::eAnswered;
}

void SimConnection::releasePipe()
{
  {
    std::lock_guard lock(m_pipeMutex);
    m_pipeBusy = false;
  }
  m_pipeFree.notify_all();
}

bool SimConnection::send(const void* message, size_t size)
{
  return send(message, size, nullptr, 0);
}

bool SimConnection::send(const void* head, size_t headSize, const void* payload, size_t payloadSize)
{
  iovec parts[2] = {{const_cast<void*>(head), headSize}, {const_cast<void*>(payload), payloadSize}};
  msghdr message{};
  message.msg_iov = parts;
  // With no payload only the header part is sent, e.g. for kCancel or a device-to-host setup.
  message.msg_iovlen = payloadSize > 0 ? 2 : 1;
  for (;;) {
    const ssize_t sent = ::sendmsg(m_socket, &message, MSG_NOSIGNAL);
    // A SEQPACKET send is whole or fails; anything but the full size, or an error other than
    // EINTR, marks the connection gone.
    if (sent == static_cast<ssize_t>(headSize + payloadSize))
      return true;
    if (sent < 0 && errno == EINTR)
      continue;
    m_gone = true;
    return false;
  }
}

void SimConnection::sendCancel(uint32_t sequence)
{
  SimWire::tHeader cancel;
  cancel.type = SimWire::eMessage::eCancel;
  cancel.sequence = sequence;
  // The result is ignored: a failed send already sets m_gone, and nothing waits for an answer to a
  // cancel.
  send(&cancel, sizeof cancel);
}

SimConnection::eWait SimConnection::awaitAnswer(uint8_t type, uint32_t sequence, TimePoint deadline,
                                                uint64_t generation, size_t& length)
{
  for (;;) {
    pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_cancelEvent, POLLIN, 0}};
    // Both the socket and the cancel eventfd are watched, so a cancel ends the wait before the
    // deadline.
    const int ready = poll(fds, 2, remainingMs(deadline));
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      return eWait::eFailed;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      // Reading resets the eventfd counter; a signal left by a cancel from before this request
      // (generation unchanged) is just consumed and the wait goes on.
      [[maybe_unused]] auto read = ::read(m_cancelEvent, &count, sizeof count);
      if (m_cancelGeneration.load() != generation)
        return eWait::eCancelled;
    }
    // POLLHUP and POLLERR also go through recv, which then returns 0 or an error and marks the
    // device gone.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t received = recv(m_socket, m_reply.data(), m_reply.size(), 0);
      if (received < 0 && errno == EINTR)
        continue;
      if (received <= 0) {
        m_gone = true;
        return eWait::eGone;
      }
      // A packet shorter than a header cannot be parsed and fails the transfer without marking the
      // device gone.
      if (static_cast<size_t>(received) < sizeof(SimWire::tHeader))
        return eWait::eFailed;
      SimWire::tHeader header;
      std::memcpy(&header, m_reply.data(), sizeof header);
      // Late answers to transfers this side already gave up on.
      if (static_cast<uint8_t>(header.type) != type || header.sequence != sequence)
        continue;
      // The header's length must account for every byte after it, e.g. 8 + 18 bytes for an 18-byte
      // descriptor answer.
      if (static_cast<size_t>(received) != sizeof header + header.length)
        return eWait::eFailed;
      length = header.length;
      return eWait::eAnswered;
    }
    // Ends only when poll timed out and the deadline really passed; a wake that matched nothing
    // loops back.
    if (ready == 0 && remainingMs(deadline) == 0)
      return eWait::eTimedOut;
  }
}

tTransferResult SimConnection::controlTransfer(const Usb::tSetupPacket& setup, uint8_t* data,
                                               std::chrono::milliseconds limit)
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Read before waiting for the pipe so a cancelAll during that wait or the answer's is noticed.
  const uint64_t generation = m_cancelGeneration.load();
  if (m_gone)
    return {eTransferStatus::eNoDevice, 0};
  switch (acquirePipe(deadline, generation)) {
  case eWait::eCancelled: return {eTransferStatus::eCancelled, 0};
  case eWait::eTimedOut: return {eTransferStatus::eTimedOut, 0};
  default: break;
  }
  // Gives the pipe back on every return path below.
  struct Release {
    SimConnection& connection;
    ~Release() { connection.releasePipe(); }
  } release{*this};

  // The sequence only changes while the pipe is held, so each request in flight has its own
  // number.
  const uint32_t sequence = m_nextSequence++;
  const bool out = !setup.deviceToHost();
  // Only host-to-device transfers carry data in the setup message; IN transfers send the header
  // and SETUP packet alone.
  const size_t outLength = out ? setup.wLength : 0;
  // The OUT data goes from the caller's buffer to the socket without a copy in between.
  struct __attribute__((packed)) {
    SimWire::tHeader header;
    SimWire::tSetup setup;
  } head;
  head.header.type = SimWire::eMessage::eSetup;
  // wLength is 16 bits, so the OUT count always fits header.length.
  head.header.length = static_cast<uint16_t>(outLength);
  head.header.sequence = sequence;
  head.setup = SimWire::toWire(setup);
  if (!send(&head, sizeof head, data, outLength))
    return {eTransferStatus::eNoDevice, 0};

  size_t length = 0;
  switch (awaitAnswer(static_cast<uint8_t>(SimWire::eMessage::eComplete), sequence, deadline, generation, length)) {
  // The device is told to drop the transfer; an answer it still sends is skipped by a later
  // sequence check.
  case eWait::eTimedOut: sendCancel(sequence); return {eTransferStatus::eTimedOut, 0};
  case eWait::eCancelled: sendCancel(sequence); return {eTransferStatus::eCancelled, 0};
  case eWait::eGone: return {eTransferStatus::eNoDevice, 0};
  case eWait::eFailed: return {eTransferStatus::eFailed, 0};
  case eWait::eAnswered: break;
  }
  SimWire::tHeader answer;
  std::memcpy(&answer, m_reply.data(), sizeof answer);
  if (answer.status == SimWire::eCompletion::eStall)
    return {eTransferStatus::eStalled, 0};
  if (answer.status == SimWire::eCompletion::eBusy)
    return {eTransferStatus::eBusy, 0};
  // For OUT the reported length is the full wLength, since the answer carries only a status.
  if (out)
    return {eTransferStatus::eCompleted, setup.wLength};
  // A device that sends more than asked for has broken the data stage.
  if (length > setup.wLength)
    return {eTransferStatus::eFailed, 0};
  if (length > 0)
    std::memcpy(data, m_reply.data() + sizeof answer, length);
  // IN data follows the header, e.g. 18 descriptor bytes are copied from offset 8 of m_reply.
  return {eTransferStatus::eCompleted, static_cast<uint32_t>(length)};
}

eTransferStatus SimConnection::resetPort(std::chrono::milliseconds limit)
{
  // Resets use the same pipe and sequence path as transfers; a device held by another process
  // answers kBusy.
  return exchange(static_cast<uint8_t>(SimWire::eMessage::eReset), static_cast<uint8_t>(SimWire::eMessage::eResetDone),
                  limit);
}

eTransferStatus SimConnection::claim(std::chrono::milliseconds limit)
{
  return exchange(static_cast<uint8_t>(SimWire::eMessage::eClaim), static_cast<uint8_t>(SimWire::eMessage::eClaimDone),
                  limit);
}

eTransferStatus SimConnection::exchange(uint8_t messageType, uint8_t answerType, std::chrono::milliseconds limit)
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const uint64_t generation = m_cancelGeneration.load();
  // Unlike controlTransfer, a timed-out or cancelled exchange sends no kCancel, so a late
  // kResetDone or kClaimDone is dropped by a later awaitAnswer's sequence check.
  if (m_gone)
    return eTransferStatus::eNoDevice;
  switch (acquirePipe(deadline, generation)) {
  case eWait::eCancelled: return eTransferStatus::eCancelled;
  case eWait::eTimedOut: return eTransferStatus::eTimedOut;
  default: break;
  }
  struct Release {
    SimConnection& connection;
    ~Release() { connection.releasePipe(); }
  } release{*this};
  const uint32_t sequence = m_nextSequence++;
  SimWire::tHeader message;
  message.type = static_cast<SimWire::eMessage>(messageType);
  message.sequence = sequence;
  if (!send(&message, sizeof message))
    return eTransferStatus::eNoDevice;
  size_t length = 0;
  switch (awaitAnswer(answerType, sequence, deadline, generation, length)) {
  case eWait::eAnswered: break;
  case eWait::eTimedOut: return eTransferStatus::eTimedOut;
  case eWait::eCancelled: return eTransferStatus::eCancelled;
  case eWait::eGone: return eTransferStatus::eNoDevice;
  case eWait::eFailed: return eTransferStatus::eFailed;
  }
  SimWire::tHeader answer;
  std::memcpy(&answer, m_reply.data(), sizeof answer);
  // Any status but kBusy counts as done; a stall is not told apart here.
  return answer.status == SimWire::eCompletion::eBusy ? eTransferStatus::eBusy : eTransferStatus::eCompleted;
}

} // namespace Kelo::Driver
