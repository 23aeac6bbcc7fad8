/*
 * Runs the device side of a usbredir connection for one simulated unit. usbredirparser reads and
 * writes the peer socket through readPeer and writePeer, and hands each parsed packet to the
 * static callbacks, which reach the bridge through the parser's priv pointer. run loops on poll
 * over the peer, the unit link and a stop descriptor. Once hello has arrived, followUnit connects
 * whenever the unit is plugged under a new socket name, and announce sends its interface, endpoint
 * and connect records. Control packets go to the unit and wait in m_pending under the unit's
 * sequence number until takeAnswers or cancelDataPacket answers them through answerControl; a unit
 * that goes away ends in leave.
 */
#include "tools/vtr-usbredir-bridge/UsbredirBridge.h"

#include "driver/Usb.h"
#include "tools/cli-support/HexText.h"
#include "tools/vtr-usbredir-bridge/RedirDeviceShape.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Kelo::UsbredirBridge {

namespace Usb = Driver::Usb;

namespace {

// Descriptor reads while announcing a unit; the unit answers them at once unless it is gone.
constexpr std::chrono::milliseconds kDescriptorLimit{1000};
// How often a unit off the bus is looked for.
constexpr int kPlugCheckMs = 10;

// Builds a standard GET_DESCRIPTOR request addressed to the device. The descriptor type goes in
// the high byte of wValue with descriptor index 0, wIndex is 0, and wLength asks for up to
// `length` bytes; for example, type 2 with length 9 gives wValue 0x0200.
Usb::tSetupPacket getDescriptor(uint8_t type, uint16_t length)
{
  return {Usb::kDirectionIn | Usb::kTypeStandard | Usb::kRecipientDevice, Usb::kGetDescriptor,
          static_cast<uint16_t>(type << 8), 0, length};
}

// Recovers the bridge from the parser's private pointer, which the constructor sets to `this`. It
// is valid only inside callbacks of the parser that this live bridge owns.
UsbredirBridge& bridge(void* self)
{
  return *static_cast<UsbredirBridge*>(self);
}

} // namespace

UsbredirBridge::UsbredirBridge(DeviceSim::SimServer& server, size_t unit, int peer, Log log)
    : m_server(server), m_unit(unit), m_peer(peer), m_log(std::move(log))
{
  // The peer is made non-blocking so that readPeer and writePeer can return 0 on EAGAIN instead of
  // stalling the poll loop. If F_GETFL fails, the descriptor is left as it is.
  const int flags = fcntl(m_peer, F_GETFL);
  if (flags >= 0)
    fcntl(m_peer, F_SETFL, flags | O_NONBLOCK);

  // On failure m_parser stays null and run returns false at once; the destructor then has nothing
  // to free.
  m_parser = usbredirparser_create();
  if (!m_parser)
    return;
  // priv must be set before usbredirparser_init, because every static callback casts it back to
  // the bridge.
  m_parser->priv = this;
  m_parser->log_func = &UsbredirBridge::parserLog;
  m_parser->read_func = &UsbredirBridge::readPeer;
  m_parser->write_func = &UsbredirBridge::writePeer;
  m_parser->hello_func = &UsbredirBridge::hello;
  m_parser->reset_func = &UsbredirBridge::reset;
  m_parser->set_configuration_func = &UsbredirBridge::setConfiguration;
  m_parser->get_configuration_func = &UsbredirBridge::getConfiguration;
  m_parser->set_alt_setting_func = &UsbredirBridge::setAltSetting;
  m_parser->get_alt_setting_func = &UsbredirBridge::getAltSetting;
  m_parser->start_interrupt_receiving_func = &UsbredirBridge::startInterruptReceiving;
  m_parser->stop_interrupt_receiving_func = &UsbredirBridge::stopInterruptReceiving;
  m_parser->cancel_data_packet_func = &UsbredirBridge::cancelDataPacket;
  m_parser->control_packet_func = &UsbredirBridge::controlPacket;
  m_parser->interrupt_packet_func = &UsbredirBridge::interruptPacket;
  m_parser->bulk_packet_func = &UsbredirBridge::bulkPacket;
  m_parser->device_disconnect_ack_func = &UsbredirBridge::disconnectAck;

  // These capabilities are offered to the peer in the parser's hello; they are set in a zeroed
  // bitmap.
  uint32_t caps[USB_REDIR_CAPS_SIZE] = {};
  usbredirparser_caps_set_cap(caps, usb_redir_cap_connect_device_version);
  usbredirparser_caps_set_cap(caps, usb_redir_cap_ep_info_max_packet_size);
  usbredirparser_caps_set_cap(caps, usb_redir_cap_device_disconnect_ack);
  usbredirparser_caps_set_cap(caps, usb_redir_cap_64bits_ids);
  // Asked for by an emulated xHCI controller, though the unit has no bulk endpoint.
  usbredirparser_caps_set_cap(caps, usb_redir_cap_32bits_bulk_length);
  // usbredirparser_fl_usb_host makes this parser the usbredir side that has the device, the role
  // the bridge plays for the unit.
  usbredirparser_init(m_parser, "vtr-usbredir-bridge", caps, USB_REDIR_CAPS_SIZE, usbredirparser_fl_usb_host);
}

UsbredirBridge::~UsbredirBridge()
{
  if (m_parser)
    usbredirparser_destroy(m_parser);
}

void UsbredirBridge::log(const std::string& text) const
{
  if (m_log)
    m_log("bridge " + text);
}

// Each pass first tries to attach a newly plugged unit and writes out queued output, then sleeps
// in poll. POLLOUT is requested only while the parser has output, so a writable socket does not
// spin the loop.
bool UsbredirBridge::run(int stopFd)
{
  if (!m_parser)
    return false;
  for (;;) {
    followUnit();
    if (!flush())
      return false;
    pollfd fds[3] = {
        {m_peer, static_cast<short>(POLLIN | (usbredirparser_has_data_to_write(m_parser) ? POLLOUT : 0)), 0},
        {m_link.fd(), POLLIN, 0},
        {stopFd, POLLIN, 0},
    };
    // followUnit learns of a plug only by asking the server. So while hello has been seen but no
    // unit is linked, poll wakes every kPlugCheckMs to look again; otherwise it waits without a
    // limit.
    const bool waitingForUnit = m_helloSeen && !m_link.connected();
    if (poll(fds, 3, waitingForUnit ? kPlugCheckMs : -1) < 0 && errno != EINTR)
      return false;
    // A readable stop descriptor ends the run as a success, before any further peer input is read.
    if (fds[2].revents)
      return true;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      // do_read pulls bytes through readPeer and dispatches complete packets to the callbacks, so
      // m_peerGone may already be set when it returns.
      const int read = usbredirparser_do_read(m_parser);
      // readPeer marks the peer gone on end of stream and on hard read errors alike. Both cases
      // are reported as a normal end, before the read's own result code is looked at.
      if (m_peerGone) {
        log("event=peer-gone");
        return true;
      }
      if (read == usbredirparser_read_io_error)
        return false;
      // A parse error only costs that packet; the loop keeps serving.
      if (read == usbredirparser_read_parse_error)
        log("event=error what=\"unparsable usbredir packet skipped\"");
    }
    // Any event on the link, hang-up included, goes to takeAnswers, which tells a gone unit from
    // an empty queue.
    if (fds[1].revents)
      takeAnswers();
  }
}

bool UsbredirBridge::flush()
{
  // Returns true when nothing is queued. Otherwise do_write pushes what writePeer accepts, and a
  // zero result counts as success.
  if (usbredirparser_has_data_to_write(m_parser) == 0)
    return true;
  return usbredirparser_do_write(m_parser) == 0;
}

void UsbredirBridge::followUnit()
{
  // Units are followed only after the peer's hello, and only while no link is open.
  if (!m_helloSeen || m_link.connected())
    return;
  const DeviceSim::tUnitStatus status = m_server.unitStatus(m_unit);
  // The socket name stands for one plug-in. Because m_plugName is set before connecting, the same
  // name seen again is skipped, so a failed connect or announce is not retried until the unit
  // plugs in under a new name.
  if (!status.plugged || status.socketName == m_plugName)
    return;
  m_plugName = status.socketName;
  std::string error;
  if (!m_link.connect(m_server.busFolder(), m_plugName, error)) {
    log("event=error what=\"" + error + "\"");
    return;
  }
  announce();
}

// Announces the unit as the usbredir protocol asks: interfaces and endpoints first, then the
// device itself, whose arrival makes the emulated controller report a connect on its port.
void UsbredirBridge::announce()
{
  // Each read goes to the unit with kDescriptorLimit; an empty result from any of them ends
  // announce below.
  const auto device =
      m_link.transferNow(getDescriptor(Usb::kDeviceDescriptor, Usb::kDeviceDescriptorLength), kDescriptorLimit);
  // The first 9 bytes of the configuration descriptor hold wTotalLength in bytes 2 and 3,
  // little-endian. For example, 0x22 0x00 there asks for 34 bytes in the second read, which brings
  // the interface and endpoint descriptors along.
  const auto head = m_link.transferNow(getDescriptor(Usb::kConfigurationDescriptor, 9), kDescriptorLimit);
  std::optional<std::vector<uint8_t>> configuration;
  if (head && head->size() == 9)
    configuration = m_link.transferNow(
        getDescriptor(Usb::kConfigurationDescriptor, static_cast<uint16_t>((*head)[2] | (*head)[3] << 8)),
        kDescriptorLimit);
  std::optional<tRedirDeviceShape> shape;
  // describeDevice is always given full speed; if it yields no shape, nothing is sent to the peer.
  if (device && configuration)
    shape = describeDevice(*device, *configuration, usb_redir_speed_full);
  if (!shape) {
    log("event=error what=\"the unit's descriptors could not be read\" name=" + m_plugName);
    // The link closes but m_plugName keeps the name, so followUnit does not try this plug again.
    m_link.close();
    return;
  }
  usbredirparser_send_interface_info(m_parser, &shape->interfaces);
  usbredirparser_send_ep_info(m_parser, &shape->endpoints);
  usbredirparser_send_device_connect(m_parser, &shape->connect);
  m_announced = true;
  // A freshly announced device is unconfigured, so its next port reset counts as enumeration in
  // reset().
  m_configuration = 0;
  log("event=connect name=" + m_plugName + " pid=" + CliSupport::hex4(shape->connect.product_id) +
      " release=" + CliSupport::hex4(shape->connect.device_version_bcd));
}

void UsbredirBridge::leave(const char* reason)
{
  m_link.close();
  // Transfers still waiting end with the device; the controller drops their packets itself.
  m_pending.clear();
  // When nothing was announced, the peer gets no disconnect, but the link is still closed, the map
  // cleared and the line logged.
  if (m_announced) {
    usbredirparser_send_device_disconnect(m_parser);
    m_announced = false;
  }
  log(std::string("event=disconnect name=") + m_plugName + " reason=" + reason);
}

void UsbredirBridge::takeAnswers()
{
  for (;;) {
    tSimAnswer answer;
    // Drains every answer already waiting: eNothing ends the pass and eGone leaves the bus.
    const auto result = m_link.receive(answer);
    if (result == SimUnitLink::eReceive::eNothing)
      return;
    if (result == SimUnitLink::eReceive::eGone) {
      leave("left the bus");
      return;
    }
    // Answers flagged as a reset belong to no transfer and are skipped.
    if (answer.reset)
      continue;
    const auto pending = m_pending.find(answer.sequence);
    if (pending == m_pending.end())
      continue; // the answer to a transfer the controller cancelled
    // The entry is copied before erase, since the iterator and its header go with it.
    const tPendingTransfer transfer = pending->second;
    m_pending.erase(pending);
    if (answer.stalled)
      answerControl(transfer.id, transfer.header, usb_redir_stall);
    else
      answerControl(transfer.id, transfer.header, usb_redir_success, answer.data);
  }
}

void UsbredirBridge::answerControl(uint64_t id, usb_redir_control_packet_header header, uint8_t status,
                                   std::span<const uint8_t> data)
{
  // Bit 7 of the endpoint address gives the direction; only IN transfers carry data back.
  const bool in = (header.endpoint & 0x80) != 0;
  header.status = status;
  // A failed transfer reports length 0. An IN answer is cut to what the guest asked for: 18 bytes
  // back for a request of 8 gives 8. OUT keeps the requested length.
  if (status != usb_redir_success)
    header.length = 0;
  else if (in)
    header.length = static_cast<uint16_t>(std::min<size_t>(data.size(), header.length));
  // Data is passed only for a non-empty IN answer; the const_cast is there because the send call
  // takes a non-const pointer.
  usbredirparser_send_control_packet(m_parser, id, &header,
                                     in && header.length > 0 ? const_cast<uint8_t*>(data.data()) : nullptr,
                                     in ? header.length : 0);
}

int UsbredirBridge::readPeer(void* self, uint8_t* data, int count)
{
  // EAGAIN and EINTR return 0, meaning no data for now. End of stream (0) and any other error mark
  // the peer gone and return -1, which run turns into a normal end.
  const ssize_t got = read(bridge(self).m_peer, data, static_cast<size_t>(count));
  if (got > 0)
    return static_cast<int>(got);
  if (got < 0 && (errno == EAGAIN || errno == EINTR))
    return 0;
  bridge(self).m_peerGone = true;
  return -1;
}

int UsbredirBridge::writePeer(void* self, uint8_t* data, int count)
{
  // Write errors other than EAGAIN and EINTR return -1 but, unlike read errors, do not mark the
  // peer gone.
  const ssize_t written = write(bridge(self).m_peer, data, static_cast<size_t>(count));
  if (written >= 0)
    return static_cast<int>(written);
  return errno == EAGAIN || errno == EINTR ? 0 : -1;
}

void UsbredirBridge::parserLog(void* self, int level, const char* message)
{
  // Lower usbredirparser levels are more severe, so this passes errors and warnings and drops info
  // and debug.
  if (level <= usbredirparser_warning)
    bridge(self).log(std::string("event=usbredir what=\"") + message + "\"");
}

void UsbredirBridge::hello(void* self, usb_redir_hello_header* header)
{
  bridge(self).m_helloSeen = true;
  // The version field is read up to 64 bytes, because it need not end in a NUL within the field.
  bridge(self).log(std::string("event=hello peer=\"") + std::string(header->version, strnlen(header->version, 64)) +
                   "\"");
}

// USB 2.0 §7.1.7.5, §9.1.1: a device the host has not configured since it attached or was last
// reset is still being enumerated, and a host resets its port as part of that; such a reset
// leaves the device in the Default state and is no event for its function. Only the reset of a
// configured device reaches the unit's DFU state machine (the reset that follows DETACH, or the
// one that ends DFU mode); a unit that re-enumerates on it leaves the bus.
void UsbredirBridge::reset(void* self)
{
  auto& me = bridge(self);
  if (me.m_configuration == 0) {
    me.log("event=reset passed=0 what=\"enumeration\"");
    return;
  }
  // The reset leaves the device unconfigured, so a second reset before the next SET_CONFIGURATION
  // counts as enumeration.
  me.m_configuration = 0;
  me.m_link.sendReset();
  me.log("event=reset passed=1");
}

void UsbredirBridge::setConfiguration(void* self, uint64_t id, usb_redir_set_configuration_header* header)
{
  auto& me = bridge(self);
  usb_redir_configuration_status_header status{};
  status.configuration = header->configuration;
  // Configurations 0 and 1 are accepted. Any other number, for example 2, stalls and leaves
  // m_configuration as it was.
  status.status = header->configuration <= 1 ? usb_redir_success : usb_redir_stall;
  if (status.status == usb_redir_success)
    me.m_configuration = header->configuration;
  usbredirparser_send_configuration_status(me.m_parser, id, &status);
}

void UsbredirBridge::getConfiguration(void* self, uint64_t id)
{
  auto& me = bridge(self);
  usb_redir_configuration_status_header status{};
  status.status = usb_redir_success;
  // Reports the value last accepted, which is 0 after announce or after a passed reset.
  status.configuration = me.m_configuration;
  usbredirparser_send_configuration_status(me.m_parser, id, &status);
}

// Every interface of the unit has the one setting 0.
void UsbredirBridge::setAltSetting(void* self, uint64_t id, usb_redir_set_alt_setting_header* header)
{
  usb_redir_alt_setting_status_header status{};
  status.interface = header->interface;
  status.alt = 0;
  status.status = header->alt == 0 ? usb_redir_success : usb_redir_stall;
  usbredirparser_send_alt_setting_status(bridge(self).m_parser, id, &status);
}

void UsbredirBridge::getAltSetting(void* self, uint64_t id, usb_redir_get_alt_setting_header* header)
{
  usb_redir_alt_setting_status_header status{};
  status.interface = header->interface;
  // status.alt stays 0 from value initialisation, matching the one setting.
  status.status = usb_redir_success;
  usbredirparser_send_alt_setting_status(bridge(self).m_parser, id, &status);
}

// The keyboard's interrupt endpoint: accepted, and quiet, since nobody types on a simulated unit.
void UsbredirBridge::startInterruptReceiving(void* self, uint64_t id,
                                             usb_redir_start_interrupt_receiving_header* header)
{
  usb_redir_interrupt_receiving_status_header status{};
  status.endpoint = header->endpoint;
  status.status = usb_redir_success;
  usbredirparser_send_interrupt_receiving_status(bridge(self).m_parser, id, &status);
}

// Stopping is acknowledged unconditionally, just as starting is.
void UsbredirBridge::stopInterruptReceiving(void* self, uint64_t id, usb_redir_stop_interrupt_receiving_header* header)
{
  usb_redir_interrupt_receiving_status_header status{};
  status.endpoint = header->endpoint;
  status.status = usb_redir_success;
  usbredirparser_send_interrupt_receiving_status(bridge(self).m_parser, id, &status);
}

// The guest gave up on a transfer (its own time limit, or an unlinked request): the unit drops it
// if still queued, and the controller gets the packet back as cancelled.
void UsbredirBridge::cancelDataPacket(void* self, uint64_t id)
{
  auto& me = bridge(self);
  // Pending transfers are keyed by the unit's sequence number, so finding the guest's id takes a
  // linear search. An id that is not found, for example one already answered, is ignored.
  for (auto pending = me.m_pending.begin(); pending != me.m_pending.end(); ++pending) {
    if (pending->second.id != id)
      continue;
    me.m_link.sendCancel(pending->first);
    const tPendingTransfer transfer = pending->second;
    me.m_pending.erase(pending);
    me.answerControl(transfer.id, transfer.header, usb_redir_cancelled);
    me.log("event=cancel request=" + std::to_string(transfer.header.request));
    return;
  }
}

void UsbredirBridge::controlPacket(void* self, uint64_t id, usb_redir_control_packet_header* header, uint8_t* data,
                                   int length)
{
  auto& me = bridge(self);
  const Usb::tSetupPacket setup{header->requesttype, header->request, header->value, header->index, header->length};
  const bool out = !setup.deviceToHost();
  std::optional<uint32_t> sequence;
  // An OUT transfer whose data length differs from wLength is refused as invalid. Any other
  // failure to hand it to the unit, including when no device is announced, is refused as an I/O
  // error.
  uint8_t refusal = usb_redir_ioerror;
  if (out && length != header->length)
    refusal = usb_redir_inval;
  else if (me.m_announced)
    sequence = me.m_link.sendTransfer(setup, std::span<const uint8_t>(data, out && data ? header->length : 0));
  // The parser's buffer is freed right after the send, whether or not the send happened, so the
  // span is used only during sendTransfer.
  if (data)
    usbredirparser_free_packet_data(me.m_parser, data);
  if (!sequence) {
    me.answerControl(id, *header, refusal);
    // A send that failed while a device was announced and the link is now closed means the unit
    // went away, so the guest also sees a disconnect.
    if (me.m_announced && !me.m_link.connected())
      me.leave("connection lost");
    return;
  }
  // The header is kept so that the later answer reuses its endpoint, request and requested length.
  me.m_pending[*sequence] = {id, *header};
}

void UsbredirBridge::interruptPacket(void* self, uint64_t id, usb_redir_interrupt_packet_header* header, uint8_t* data,
                                     int)
{
  auto& me = bridge(self);
  if (data)
    usbredirparser_free_packet_data(me.m_parser, data);
  // Interrupt packets are not carried to the unit; each is answered at once as invalid, with no
  // data.
  header->status = usb_redir_inval;
  header->length = 0;
  usbredirparser_send_interrupt_packet(me.m_parser, id, header, nullptr, 0);
}

void UsbredirBridge::bulkPacket(void* self, uint64_t id, usb_redir_bulk_packet_header* header, uint8_t* data, int)
{
  auto& me = bridge(self);
  if (data)
    usbredirparser_free_packet_data(me.m_parser, data);
  // With the 32-bit bulk length capability, the length is split into a low and a high half, so
  // both are zeroed.
  header->status = usb_redir_inval;
  header->length = 0;
  header->length_high = 0;
  usbredirparser_send_bulk_packet(me.m_parser, id, header, nullptr, 0);
}

// Nothing follows from the acknowledgement: leave has already cleared the state before sending the
// disconnect.
void UsbredirBridge::disconnectAck(void*) {}

} // namespace Kelo::UsbredirBridge
