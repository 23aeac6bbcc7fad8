#include "tools/vtr-device-sim/SimUnit.h"

#include "driver/VendorIds.h"
#include "driver/sim/SimBusFolder.h"
#include "driver/sim/SimWireProtocol.h"
#include "tools/vtr-device-sim/DeviceDescriptors.h"
#include "tools/vtr-device-sim/FirmwareRelease.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Kelo::DeviceSim {

namespace Usb = Driver::Usb;
namespace Dfu = Driver::Dfu;
namespace SimWire = Driver::SimWire;
using eOutcome = DfuStateMachine::eOutcome;

namespace {

std::string socketSafe(const std::string& text)
{
  std::string safe;
  for (char c : text.substr(0, 32)) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    safe += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ? c : '_';
  }
  return safe.empty() ? "unit" : safe;
}

std::string hex4(uint16_t value)
{
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

} // namespace

SimUnit::SimUnit(const UnitConfig& config, std::string tag, Log log)
  : m_config(config), m_tag(std::move(tag)), m_log(std::move(log)),
    m_sink(std::make_unique<FileImageSink>(config.imageOut)),
    m_machine(std::make_unique<DfuStateMachine>(config.dfu, *m_sink,
      config.startInDfuMode ? DfuStateMachine::eMode::eDfu : DfuStateMachine::eMode::eRunTime, config.release)),
    m_buffer(SimWire::kMaxMessage)
{
}

SimUnit::~SimUnit()
{
  unplug("exit");
}

void SimUnit::log(const std::string& text) const
{
  if (m_log)
    m_log("unit=" + m_config.serialNumber() + " " + text);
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
  const std::string name = socketSafe(m_config.serialNumber()) + "." + m_tag + "-" + std::to_string(++m_plugCount);
  const std::filesystem::path hidden = m_folder / ("." + name);
  const std::filesystem::path visible = m_folder / name;

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (hidden.string().size() >= sizeof address.sun_path) {
    log("event=error what=\"bus folder path too long\"");
    return false;
  }
  std::memcpy(address.sun_path, hidden.c_str(), hidden.string().size() + 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  unlink(hidden.c_str());
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0
      || (m_config.accessDenied && chmod(hidden.c_str(), S_IWUSR) != 0)
      || rename(hidden.c_str(), visible.c_str()) != 0) {
    log(std::string("event=error what=\"cannot plug: ") + std::strerror(errno) + "\"");
    if (fd >= 0)
      close(fd);
    unlink(hidden.c_str());
    return false;
  }
  m_listen = fd;
  m_socketName = name;
  const uint16_t productId = dfuMode ? Driver::dfuModeProductId(m_config.productId()) : m_config.productId();
  log("event=plug name=" + name + " mode=" + (dfuMode ? "dfu" : "run-time") + " pid=" + hex4(productId)
      + " release=" + releaseText(m_machine->release()));
  return true;
}

void SimUnit::pull()
{
  m_replugAt.reset();
  unplug("pulled");
}

void SimUnit::unplug(const char* reason)
{
  if (m_listen < 0)
    return;
  close(m_listen);
  m_listen = -1;
  unlink((m_folder / m_socketName).c_str());
  for (int connection : m_connections)
    close(connection);
  m_connections.clear();
  log(std::string("event=unplug name=") + m_socketName + " reason=" + reason);
}

void SimUnit::accept()
{
  for (;;) {
    const int connection = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0)
      return;
    if (!Driver::SimBus::peerIsSameUser(connection)) {
      log("event=refused what=\"peer of another user\"");
      close(connection);
      continue;
    }
    m_connections.push_back(connection);
  }
}

void SimUnit::closeConnection(int connection)
{
  close(connection);
  std::erase(m_connections, connection);
}

void SimUnit::serve(int connection, TimePoint now)
{
  const ssize_t received = recv(connection, m_buffer.data(), m_buffer.size(), 0);
  if (received < 0 && (errno == EAGAIN || errno == EINTR))
    return;
  if (received < static_cast<ssize_t>(sizeof(SimWire::tHeader))) {
    closeConnection(connection);
    return;
  }
  SimWire::tHeader header;
  std::memcpy(&header, m_buffer.data(), sizeof header);
  SimWire::tHeader answer;
  answer.sequence = header.sequence;

  if (header.type == SimWire::eMessage::eReset) {
    answer.type = SimWire::eMessage::eResetDone;
    send(connection, &answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT);
    log("event=reset");
    m_machine->busReset(now);
    applyAction(now);
    return;
  }
  if (header.type == SimWire::eMessage::eCancel) {
    log("event=cancel sequence=" + std::to_string(header.sequence));
    return;
  }
  if (header.type != SimWire::eMessage::eSetup
      || static_cast<size_t>(received) != sizeof header + sizeof(SimWire::tSetup) + header.length) {
    closeConnection(connection); // a host that breaks the protocol loses its connection
    return;
  }
  SimWire::tSetup wireSetup;
  std::memcpy(&wireSetup, m_buffer.data() + sizeof header, sizeof wireSetup);
  const Usb::tSetupPacket setup = SimWire::fromWire(wireSetup);
  if (setup.deviceToHost() ? header.length != 0 : header.length != setup.wLength) {
    closeConnection(connection);
    return;
  }
  const std::span<const uint8_t> data(m_buffer.data() + sizeof header + sizeof wireSetup, header.length);

  tAnswer reply = handle(setup, data, now);
  if (reply.outcome != eOutcome::eNoAnswer) {
    answer.type = SimWire::eMessage::eComplete;
    answer.status = reply.outcome == eOutcome::eStall ? SimWire::eCompletion::eStall : SimWire::eCompletion::eAck;
    if (reply.outcome == eOutcome::eAck && setup.deviceToHost())
      reply.data.resize(std::min<size_t>(reply.data.size(), setup.wLength));
    else
      reply.data.clear();
    answer.length = static_cast<uint16_t>(reply.data.size());
    std::vector<uint8_t> message(sizeof answer + reply.data.size());
    std::memcpy(message.data(), &answer, sizeof answer);
    if (!reply.data.empty())
      std::memcpy(message.data() + sizeof answer, reply.data.data(), reply.data.size());
    send(connection, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  applyAction(now);
}

SimUnit::tAnswer SimUnit::handle(const Usb::tSetupPacket& setup, std::span<const uint8_t> data, TimePoint now)
{
  const uint8_t type = setup.bmRequestType & 0x60;
  const uint8_t recipient = setup.bmRequestType & 0x1F;
  const uint8_t dfuInterface = m_dfuMode ? kDfuModeInterface : kRunTimeDfuInterface;
  if (type == Usb::kTypeStandard)
    return standardRequest(setup);
  if (type == Usb::kTypeClass && recipient == Usb::kRecipientInterface && setup.wIndex == dfuInterface)
    return dfuRequest(setup, data, now);
  // HID 1.11 §7.2.4: a keyboard accepts SET_IDLE; nothing else of the HID class is simulated.
  if (!m_dfuMode && type == Usb::kTypeClass && recipient == Usb::kRecipientInterface
      && setup.wIndex == kRunTimeHidInterface && setup.bRequest == 0x0A)
    return {};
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
    if (type == Usb::kConfigurationDescriptor && index == 0)
      return {eOutcome::eAck, configurationDescriptor(m_config, m_dfuMode)};
    if (type == Usb::kStringDescriptor)
      if (auto string = stringDescriptor(m_config, index))
        return {eOutcome::eAck, *string};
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
  const bool faultApplies = fault.when != tNoAnswerFault::eWhen::eNever && (!fault.request || *fault.request == request)
                            && (fault.when == tNoAnswerFault::eWhen::eAlways || !m_noAnswerUsed);
  tAnswer answer;
  if (faultApplies) {
    m_noAnswerUsed = true;
    answer.outcome = eOutcome::eNoAnswer;
  } else {
    auto reply = m_machine->request(request, setup.wValue, setup.wLength, data, now);
    answer = {reply.outcome, std::move(reply.data)};
    record.early = m_machine->lastPollEarly();
  }
  record.after = m_machine->state();
  record.outcome = answer.outcome;
  if (request == Dfu::eRequest::eGetStatus && answer.data.size() == sizeof(Dfu::tStatusRecord)) {
    Dfu::tStatusRecord status;
    std::memcpy(&status, answer.data.data(), sizeof status);
    record.bStatus = status.bStatus;
    record.pollTimeout = status.pollTimeout();
  }
  m_requestLog.push_back(record);

  std::string line = std::string("event=request request=") + Dfu::requestName(request);
  if (request == Dfu::eRequest::eDnload)
    line += " block=" + std::to_string(setup.wValue) + " length=" + std::to_string(setup.wLength);
  line += std::string(" before=") + Dfu::stateName(record.before) + " after=" + Dfu::stateName(record.after)
          + " outcome=" + (answer.outcome == eOutcome::eAck ? "ack" : answer.outcome == eOutcome::eStall ? "stall" : "no-answer");
  if (request == Dfu::eRequest::eGetStatus && answer.outcome == eOutcome::eAck)
    line += " status=" + std::to_string(record.bStatus) + " poll=" + std::to_string(record.pollTimeout);
  if (record.early)
    line += " early=1";
  log(line);

  if (request == Dfu::eRequest::eGetStatus && record.before == Dfu::eState::eDfuManifestSync) {
    const auto& check = m_machine->lastCheck();
    if (check.status == Dfu::eStatus::eOk && record.after != Dfu::eState::eDfuIdle)
      log("event=image result=ok size=" + std::to_string(m_machine->bytesReceived()) + " release="
          + releaseText(check.release));
    else if (check.status != Dfu::eStatus::eOk)
      log("event=image result=error status=" + std::to_string(static_cast<int>(check.status)) + " reason=\""
          + check.reason + "\"");
  }
  return answer;
}

void SimUnit::applyAction(TimePoint now)
{
  switch (m_machine->takeAction()) {
  case DfuStateMachine::eAction::eNone: return;
  case DfuStateMachine::eAction::eEnterDfuMode:
    unplug("detach");
    if (m_config.neverReappear) {
      log("event=lost what=\"never coming back\"");
      return;
    }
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
    return;
  }
}

void SimUnit::tick(TimePoint now)
{
  m_machine->advance(now);
  applyAction(now);
  if (m_replugAt && now >= *m_replugAt) {
    m_replugAt.reset();
    plugInto(m_replugInDfuMode, now);
  }
}

std::optional<SimUnit::TimePoint> SimUnit::nextDeadline() const
{
  auto deadline = m_machine->nextDeadline();
  if (m_replugAt && (!deadline || *m_replugAt < *deadline))
    deadline = m_replugAt;
  return deadline;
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
  status.state = m_machine->state();
  status.blocksReceived = m_machine->blocksReceived();
  status.bytesReceived = m_machine->bytesReceived();
  return status;
}

} // namespace Kelo::DeviceSim
