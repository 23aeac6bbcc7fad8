/*
 * SimUnit plays one controller on the sim bus. It listens on a Unix seqpacket socket in the bus
 * folder and accepts connections only from processes of the same user. It answers each message
 * (claim, reset, cancel, control transfer) with at most one packet. Control transfers go to the
 * standard descriptors, to the DFU state machine, or end in a stall; after each one the unit logs
 * any finished image check and carries out the machine's action, which can unplug it and set a
 * time to plug back. The server calls tick at nextDeadline to run timers and replugs, while image
 * checks run on m_checkThread and wake the server through the hook.
 */
#include "tools/vtr-device-sim/SimUnit.h"

#include "driver/VendorIds.h"
#include "driver/sim/SimBusFolder.h"
#include "driver/sim/SimWireProtocol.h"
#include "orbis/AsciiText.h"
#include "tools/cli-support/HexText.h"
#include "tools/vtr-device-sim/DeviceDescriptors.h"
#include "tools/vtr-device-sim/FirmwareRelease.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

namespace Kelo::DeviceSim {

namespace Usb = Driver::Usb;
namespace Dfu = Driver::Dfu;
namespace SimWire = Driver::SimWire;
using eOutcome = DfuStateMachine::eOutcome;

namespace {

// Makes a serial usable in a socket name: at most its first 32 characters, each put through
// Orbis::asciiLower, with anything outside a-z, 0-9 and '-' turned into '_' (e.g. "x.y" gives
// "x_y"); an empty serial gives "unit".
std::string socketSafe(const std::string& text)
{
  std::string safe;
  for (char c : text.substr(0, 32)) {
    c = Orbis::asciiLower(c);
    safe += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ? c : '_';
  }
  return safe.empty() ? "unit" : safe;
}

} // namespace

// m_sink is declared before m_machine, so the sink exists when the machine is given a reference to
// it; the machine hands its image checks to launchCheck, and m_buffer holds the largest wire
// message.
SimUnit::SimUnit(const UnitConfig& config, std::string tag, tUnitHooks hooks)
    : m_config(config), m_tag(std::move(tag)), m_hooks(std::move(hooks)),
      m_sink(std::make_unique<FileImageSink>(config.imageOut)),
      m_machine(std::make_unique<DfuStateMachine>(
          config.dfu, *m_sink, config.startInDfuMode ? DfuStateMachine::eMode::eDfu : DfuStateMachine::eMode::eRunTime,
          config.release, [this](std::function<void()> job) { launchCheck(std::move(job)); })),
      m_buffer(SimWire::kMaxMessage)
{
  // May be empty here; the server then gives the unit a port through setPortPath before the first
  // plug.
  m_portPath = config.portPath;
}

SimUnit::~SimUnit()
{
  // Unplugging closes the socket and every connection; joining afterwards keeps the check thread
  // from running past the members it uses.
  unplug("exit");
  if (m_checkThread.joinable())
    m_checkThread.join();
}

void SimUnit::log(const std::string& text) const
{
  if (m_hooks.log)
    m_hooks.log("unit=" + m_config.serialNumber() + " " + text);
}

void SimUnit::launchCheck(std::function<void()> job)
{
  // The check of a full image takes hundreds of milliseconds: on the serving thread it would hold
  // up every unit's answers. A new check comes only after a new download, whose begin() waited
  // for the last check, so the join is immediate.
  if (m_checkThread.joinable())
    m_checkThread.join();
  // The wake hook is captured by value, so the thread does not read m_hooks; after the job it
  // wakes the serving thread, whose next tick logs the result through reportCheck.
  m_checkThread = std::thread([job = std::move(job), wake = m_hooks.wake] {
    job();
    if (wake)
      wake();
  });
}

void SimUnit::reportCheck()
{
  // Nothing is logged when the machine has no finished check to hand over.
  const auto check = m_machine->takeFinishedCheck();
  if (!check)
    return;
  if (check->status == Dfu::eStatus::eOk)
    log("event=image result=ok size=" + std::to_string(m_machine->bytesReceived()) +
        " release=" + releaseText(check->release));
  else
    log("event=image result=error status=" + std::to_string(static_cast<int>(check->status)) + " reason=\"" +
        check->reason + "\"");
  // A note gets its own error line whatever the check's result.
  if (!check->note.empty())
    log("event=error what=\"" + check->note + "\"");
}

bool SimUnit::plug(const std::filesystem::path& folder, TimePoint now)
{
  m_folder = folder;
  return plugInto(m_config.startInDfuMode, now);
}

bool SimUnit::plugInto(bool dfuMode, TimePoint now)
{
  (void)now;
  m_dfuMode = dfuMode;
  m_machine->enterMode(dfuMode ? DfuStateMachine::eMode::eDfu : DfuStateMachine::eMode::eRunTime);
  // The port path ends the name, where the host's transport reads it (SimBusFolder.h).
  const std::string name = socketSafe(m_config.serialNumber()) + "." + m_tag + "-" + std::to_string(++m_plugCount) +
                           (m_portPath.empty() ? "" : "." + m_portPath);
  // The socket is bound and made to listen under a hidden dot-name, then renamed to the visible
  // one, so a host scanning the folder only finds it once it listens; e.g. serial "ab1", tag "s3",
  // second plug, port "1-2" give "ab1.s3-2.1-2", and the plug count makes every plug a new name.
  const std::filesystem::path hidden = m_folder / ("." + name);
  const std::filesystem::path visible = m_folder / name;

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, hence the >= test.
  if (hidden.string().size() >= sizeof address.sun_path) {
    log("event=error what=\"bus folder path too long\"");
    return false;
  }
  std::memcpy(address.sun_path, hidden.c_str(), hidden.string().size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // A hidden socket left at this path would make bind fail, so it is removed first.
  unlink(hidden.c_str());
  // Any failing step (socket, bind, listen, the write-only mode for accessDenied, rename) logs
  // errno, closes the descriptor and removes the hidden path, leaving the unit unplugged.
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
      (m_config.accessDenied && chmod(hidden.c_str(), S_IWUSR) != 0) || rename(hidden.c_str(), visible.c_str()) != 0) {
    log(std::string("event=error what=\"cannot plug: ") + std::strerror(errno) + "\"");
    if (fd >= 0)
      close(fd);
    unlink(hidden.c_str());
    return false;
  }
  m_listen = fd;
  m_socketName = name;
  if (m_hooks.watch)
    m_hooks.watch(fd);
  // In DFU mode the logged product ID is the one derived by dfuModeProductId, as status() reports
  // it.
  const uint16_t productId = dfuMode ? Driver::dfuModeProductId(m_config.productId()) : m_config.productId();
  log("event=plug name=" + name + " mode=" + (dfuMode ? "dfu" : "run-time") + " pid=" + CliSupport::hex4(productId) +
      " release=" + releaseText(m_machine->release()));
  return true;
}

void SimUnit::pull()
{
  // Clearing the replug time keeps tick from bringing the unit back.
  m_replugAt.reset();
  unplug("pulled");
}

void SimUnit::unplug(const char* reason)
{
  // Unplugged units return here, so repeated unplugs (pull, then the destructor) log and close
  // only once.
  if (m_listen < 0)
    return;
  // The server stops watching a descriptor before it is closed and its number can be reused.
  if (m_hooks.unwatch)
    m_hooks.unwatch(m_listen);
  close(m_listen);
  m_listen = -1;
  // Only the visible name can exist now; the hidden one was renamed away at plug.
  unlink((m_folder / m_socketName).c_str());
  closeAll();
  log(std::string("event=unplug name=") + m_socketName + " reason=" + reason);
}

void SimUnit::accept()
{
  // The listening socket is non-blocking: the loop takes every queued connection and ends at
  // EAGAIN or any other error.
  for (;;) {
    const int connection = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0)
      return;
    ucred peer{};
    socklen_t length = sizeof peer;
    // The pid read from SO_PEERCRED identifies the process for claims; a peer of another user, or
    // one whose credentials cannot be read, is closed at once.
    if (!Driver::SimBus::peerIsSameUser(connection) ||
        getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
      log("event=refused what=\"peer of another user\"");
      close(connection);
      continue;
    }
    m_connections.push_back({connection, peer.pid, false});
    if (m_hooks.watch)
      m_hooks.watch(connection);
  }
}

bool SimUnit::hasConnection(int connection) const
{
  return std::any_of(m_connections.begin(), m_connections.end(),
                     [&](const tConnection& item) { return item.fd == connection; });
}

SimUnit::tConnection* SimUnit::findConnection(int connection)
{
  for (auto& item : m_connections)
    if (item.fd == connection)
      return &item;
  return nullptr;
}

bool SimUnit::heldByOther(const tConnection& connection) const
{
  // 0 means nobody holds the unit, and every connection of the holding process counts as its own,
  // claimed or not.
  return m_holder != 0 && m_holder != connection.process;
}

void SimUnit::closeConnection(int connection)
{
  const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                  [&](const tConnection& item) { return item.fd == connection; });
  if (found == m_connections.end())
    return;
  if (m_hooks.unwatch)
    m_hooks.unwatch(connection);
  close(connection);
  // Copied before erase, which invalidates `found`.
  const pid_t process = found->process;
  const bool claimed = found->claimed;
  m_connections.erase(found);
  // The process lets go of the unit with its last claiming connection, as a host's interface
  // claim ends when its file is closed.
  if (claimed && m_holder == process &&
      std::none_of(m_connections.begin(), m_connections.end(),
                   [&](const tConnection& item) { return item.claimed && item.process == process; })) {
    m_holder = 0;
    log("event=released process=" + std::to_string(process));
  }
}

void SimUnit::closeAll()
{
  for (const auto& connection : m_connections) {
    if (m_hooks.unwatch)
      m_hooks.unwatch(connection.fd);
    close(connection.fd);
  }
  m_connections.clear();
  // With no connections left, no process can hold the unit.
  m_holder = 0;
}

void SimUnit::claim(tConnection& connection, uint32_t sequence)
{
  SimWire::tHeader answer;
  answer.type = SimWire::eMessage::eClaimDone;
  answer.sequence = sequence;
  // A claim succeeds when the unit is free or held by the same process; only a claim on a free
  // unit logs "claimed", and either way the answer is sent.
  if (heldByOther(connection)) {
    answer.status = SimWire::eCompletion::eBusy;
    log("event=refused what=\"claim: held by process " + std::to_string(m_holder) +
        "\" process=" + std::to_string(connection.process));
  } else {
    if (m_holder == 0)
      log("event=claimed process=" + std::to_string(connection.process));
    m_holder = connection.process;
    connection.claimed = true;
  }
  reply(connection.fd, answer, {});
}

void SimUnit::reply(int connection, const SimWire::tHeader& header, std::span<const uint8_t> data)
{
  // Header and data leave in one packet straight from where they are.
  iovec parts[2] = {{const_cast<SimWire::tHeader*>(&header), sizeof header},
                    {const_cast<uint8_t*>(data.data()), data.size()}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = data.empty() ? 1 : 2;
  // The send result is not checked; with MSG_DONTWAIT the serving thread never blocks on a slow
  // host.
  sendmsg(connection, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void SimUnit::serve(int connection, TimePoint now)
{
  // SOCK_SEQPACKET keeps message boundaries, so one recv takes exactly one message.
  const ssize_t received = recv(connection, m_buffer.data(), m_buffer.size(), 0);
  if (received < 0 && (errno == EAGAIN || errno == EINTR))
    return;
  // A closed peer (0), other errors, and packets shorter than a header drop the connection.
  if (received < static_cast<ssize_t>(sizeof(SimWire::tHeader))) {
    closeConnection(connection);
    return;
  }
  SimWire::tHeader header;
  std::memcpy(&header, m_buffer.data(), sizeof header);
  tConnection& peer = *findConnection(connection);

  switch (header.type) {
  case SimWire::eMessage::eClaim: claim(peer, header.sequence); return;
  case SimWire::eMessage::eReset: resetBus(peer, header.sequence, now); return;
  // Cancel is only logged and gets no answer.
  case SimWire::eMessage::eCancel: log("event=cancel sequence=" + std::to_string(header.sequence)); return;
  case SimWire::eMessage::eSetup:
    // A setup message must be exactly header, setup and header.length data bytes; e.g. a 64-byte
    // OUT transfer is sizeof header + sizeof tSetup + 64.
    if (static_cast<size_t>(received) == sizeof header + sizeof(SimWire::tSetup) + header.length) {
      serveControlTransfer(peer, header, now);
      return;
    }
    break;
  default: break;
  }
  closeConnection(connection); // a host that breaks the protocol loses its connection
}

void SimUnit::resetBus(tConnection& peer, uint32_t sequence, TimePoint now)
{
  SimWire::tHeader answer;
  answer.sequence = sequence;
  answer.type = SimWire::eMessage::eResetDone;
  if (heldByOther(peer)) {
    answer.status = SimWire::eCompletion::eBusy;
    reply(peer.fd, answer, {});
    log("event=refused what=\"reset: held by process " + std::to_string(m_holder) + "\"");
    return;
  }
  // The host gets its answer before the machine's reset runs, since applyAction may unplug the
  // unit and close this connection.
  reply(peer.fd, answer, {});
  log("event=reset");
  m_machine->busReset(now);
  applyAction(now);
}

void SimUnit::serveControlTransfer(tConnection& peer, const SimWire::tHeader& header, TimePoint now)
{
  // The state machine may pull the unit off the bus, which drops every connection record: keep
  // the descriptor, not the record.
  const int connection = peer.fd;
  SimWire::tSetup wireSetup;
  std::memcpy(&wireSetup, m_buffer.data() + sizeof header, sizeof wireSetup);
  const Usb::tSetupPacket setup = SimWire::fromWire(wireSetup);
  // An IN transfer carries no host data and an OUT transfer exactly wLength bytes; anything else
  // drops the connection.
  if (setup.deviceToHost() ? header.length != 0 : header.length != setup.wLength) {
    closeConnection(connection);
    return;
  }
  const std::span<const uint8_t> data(m_buffer.data() + sizeof header + sizeof wireSetup, header.length);
  SimWire::tHeader answer;
  answer.sequence = header.sequence;
  answer.type = SimWire::eMessage::eComplete;

  // Another process's requests to the unit's interfaces are refused, as a host refuses
  // transfers to an interface another program has claimed.
  if ((setup.bmRequestType & 0x60) != Usb::kTypeStandard && heldByOther(peer)) {
    answer.status = SimWire::eCompletion::eBusy;
    reply(connection, answer, {});
    log("event=refused what=\"request: held by process " + std::to_string(m_holder) +
        "\" process=" + std::to_string(peer.process));
    return;
  }

  tAnswer result = handle(setup, data, now);
  // A download the unit cannot store ends in errWRITE; the line says why (a full disk, a folder
  // that cannot be written).
  if (const std::string failure = m_sink->takeFailure(); !failure.empty())
    log("event=image result=write-failed reason=\"" + failure + "\"");
  // eNoAnswer sends nothing, so the host's request is left unanswered.
  if (result.outcome != eOutcome::eNoAnswer) {
    answer.status = result.outcome == eOutcome::eStall ? SimWire::eCompletion::eStall : SimWire::eCompletion::eAck;
    std::span<const uint8_t> sent;
    // Only acked IN transfers carry data, cut to wLength: an 18-byte device descriptor asked with
    // wLength 8 returns its first 8 bytes; stalls and OUT answers have length 0.
    if (result.outcome == eOutcome::eAck && setup.deviceToHost())
      sent = std::span<const uint8_t>(result.data).first(std::min<size_t>(result.data.size(), setup.wLength));
    answer.length = static_cast<uint16_t>(sent.size());
    reply(connection, answer, sent);
  }
  // These run after the reply; applyAction may unplug, which is why the descriptor was kept rather
  // than `peer`.
  reportCheck();
  applyAction(now);
}

SimUnit::tAnswer SimUnit::handle(const Usb::tSetupPacket& setup, std::span<const uint8_t> data, TimePoint now)
{
  const uint8_t type = setup.bmRequestType & 0x60;
  const uint8_t recipient = setup.bmRequestType & 0x1F;
  // The DFU interface number depends on the mode the unit is in.
  const uint8_t dfuInterface = m_dfuMode ? kDfuModeInterface : kRunTimeDfuInterface;
  if (type == Usb::kTypeStandard)
    return standardRequest(setup);
  if (type == Usb::kTypeClass && recipient == Usb::kRecipientInterface && setup.wIndex == dfuInterface)
    return dfuRequest(setup, data, now);
  // HID 1.11 §7.2.4: a keyboard accepts SET_IDLE; nothing else of the HID class is simulated.
  if (!m_dfuMode && type == Usb::kTypeClass && recipient == Usb::kRecipientInterface &&
      setup.wIndex == kRunTimeHidInterface && setup.bRequest == 0x0A)
    return {};
  // Every other request, including vendor ones and DFU requests to the wrong interface, stalls.
  return {eOutcome::eStall, {}};
}

// USB 2.0 §9.4.
SimUnit::tAnswer SimUnit::standardRequest(const Usb::tSetupPacket& setup)
{
  const bool in = setup.deviceToHost();
  switch (setup.bRequest) {
  case Usb::kGetDescriptor: {
    if (!in)
      break;
    const uint8_t type = static_cast<uint8_t>(setup.wValue >> 8);
    const uint8_t index = static_cast<uint8_t>(setup.wValue);
    if (type == Usb::kDeviceDescriptor)
      return {eOutcome::eAck, deviceDescriptor(m_config, m_dfuMode, m_machine->release())};
    // Only configuration index 0 exists.
    if (type == Usb::kConfigurationDescriptor && index == 0)
      return {eOutcome::eAck, configurationDescriptor(m_config, m_dfuMode)};
    // An unknown string index falls through to the HID check and then stalls.
    if (type == Usb::kStringDescriptor)
      if (auto string = stringDescriptor(m_config, index))
        return {eOutcome::eAck, *string};
    // HID 1.11 §7.1.1: the report descriptor is asked of the keyboard's interface.
    if (type == kHidReportDescriptorType && !m_dfuMode && (setup.bmRequestType & 0x1F) == Usb::kRecipientInterface &&
        setup.wIndex == kRunTimeHidInterface)
      return {eOutcome::eAck, hidReportDescriptor()};
    break;
  }
  case Usb::kGetStatus:
    if (in)
      return {eOutcome::eAck, {0, 0}};
    break;
  case Usb::kGetConfiguration:
    if (in)
      return {eOutcome::eAck, {1}};
    break;
  case Usb::kSetConfiguration:
    // SET_CONFIGURATION accepts values 0 and 1 with an empty ack.
    if (!in && setup.wValue <= 1)
      return {};
    break;
  default: break;
  }
  return {eOutcome::eStall, {}};
}

SimUnit::tAnswer SimUnit::dfuRequest(const Usb::tSetupPacket& setup, std::span<const uint8_t> data, TimePoint now)
{
  const auto request = static_cast<Dfu::eRequest>(setup.bRequest);
  tRequestRecord record;
  record.time = now;
  record.setup = setup;
  record.request = request;
  record.before = m_machine->state();

  const auto& fault = m_config.noAnswer;
  // The fault applies when faults are not cleared, it is not eNever, the request matches (or none
  // is named), and enough blocks have arrived; eAlways keeps applying, otherwise only once, e.g.
  // with fromBlock 3 the first matching request after the third block goes unanswered and later
  // ones pass.
  const bool faultApplies = !m_faultsCleared && fault.when != tNoAnswerFault::eWhen::eNever &&
                            (!fault.request || *fault.request == request) &&
                            m_machine->blocksReceived() >= fault.fromBlock &&
                            (fault.when == tNoAnswerFault::eWhen::eAlways || !m_noAnswerUsed);
  tAnswer answer;
  if (faultApplies) {
    m_noAnswerUsed = true;
    // The machine never sees the request: `before` and `after` match and `early` stays false.
    answer.outcome = eOutcome::eNoAnswer;
  } else {
    auto reply = m_machine->request(request, setup.wValue, setup.wLength, data, now);
    answer = {reply.outcome, std::move(reply.data)};
    record.early = m_machine->lastPollEarly();
  }
  record.after = m_machine->state();
  record.outcome = answer.outcome;
  // bStatus and pollTimeout are filled only when the reply is exactly one status record.
  if (request == Dfu::eRequest::eGetStatus && answer.data.size() == sizeof(Dfu::tStatusRecord)) {
    Dfu::tStatusRecord status;
    std::memcpy(&status, answer.data.data(), sizeof status);
    record.bStatus = status.bStatus;
    record.pollTimeout = status.pollTimeout();
  }
  // The data phase as the unit saw it, whoever the host: two lines per download.
  if (request == Dfu::eRequest::eDnload && answer.outcome == eOutcome::eAck) {
    // The first acked data block (blocksReceived 1) logs begin; the zero-length DNLOAD logs end
    // with the totals.
    if (setup.wLength > 0 && m_machine->blocksReceived() == 1)
      log("event=download begin");
    else if (setup.wLength == 0)
      log("event=download end blocks=" + std::to_string(m_machine->blocksReceived()) +
          " bytes=" + std::to_string(m_machine->bytesReceived()));
  }
  // Kept as a record; the server turns it into a line only when someone reads it.
  m_requestLog.push_back(record);
  // The limit is at least 1, so a limit of 0 still keeps the latest record.
  while (m_requestLog.size() > std::max<size_t>(m_config.requestLogLimit, 1))
    m_requestLog.pop_front();
  if (m_hooks.request)
    m_hooks.request(record);
  return answer;
}

void SimUnit::applyAction(TimePoint now)
{
  switch (m_machine->takeAction()) {
  case DfuStateMachine::eAction::eNone: return;
  case DfuStateMachine::eAction::eEnterDfuMode:
    unplug("detach");
    // With neverReappear no replug time is set, so the unit stays off the bus.
    if (m_config.neverReappear) {
      log("event=lost what=\"never coming back\"");
      return;
    }
    // tick plugs the unit back in DFU mode once detachDelay has passed.
    m_replugAt = now + m_config.detachDelay;
    m_replugInDfuMode = true;
    return;
  case DfuStateMachine::eAction::eReboot:
    unplug("reboot");
    m_replugAt = now + m_config.rebootDelay;
    m_replugInDfuMode = false;
    log("event=reboot release=" + releaseText(m_machine->release()));
    return;
  case DfuStateMachine::eAction::eDisconnect:
    unplug("disconnect");
    // A disconnect brings the unit back only when a delay is configured, and then in DFU mode.
    if (m_config.replugAfterDisconnect) {
      m_replugAt = now + *m_config.replugAfterDisconnect;
      m_replugInDfuMode = true;
    }
    return;
  }
}

void SimUnit::tick(TimePoint now)
{
  // The replug test comes last, so a unit unplugged by an action with zero delay is back in the
  // same tick: rebootDelay 0 sets m_replugAt to now, and now >= now plugs it.
  m_machine->advance(now);
  reportCheck();
  applyAction(now);
  if (m_replugAt && now >= *m_replugAt) {
    m_replugAt.reset();
    // The replug time is already cleared, so a failed plug (logged by plugInto) is not tried
    // again.
    plugInto(m_replugInDfuMode, now);
  }
}

std::optional<SimUnit::TimePoint> SimUnit::nextDeadline() const
{
  auto deadline = m_machine->nextDeadline();
  // The earlier of the machine's deadline and the replug time, or none when neither is set.
  if (m_replugAt && (!deadline || *m_replugAt < *deadline))
    deadline = m_replugAt;
  return deadline;
}

void SimUnit::clearFaults()
{
  // From here on the no-answer fault never applies to this unit; the machine ends its own faults.
  m_faultsCleared = true;
  m_machine->clearFaults();
  log("event=faults-cleared");
}

tUnitStatus SimUnit::status() const
{
  tUnitStatus status;
  status.plugged = m_listen >= 0;
  status.dfuMode = m_dfuMode;
  status.productId = m_dfuMode ? Driver::dfuModeProductId(m_config.productId()) : m_config.productId();
  status.release = m_machine->release();
  status.serial = m_config.serialNumber();
  status.socketName = m_socketName;
  status.portPath = m_portPath;
  status.state = m_machine->state();
  status.blocksReceived = m_machine->blocksReceived();
  status.bytesReceived = m_machine->bytesReceived();
  status.holder = m_holder;
  return status;
}

} // namespace Kelo::DeviceSim
