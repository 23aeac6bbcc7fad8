#pragma once
// One simulated controller on the sim bus: its socket and connections, its descriptors, the DFU
// state machine, the request log, and its comings and goings (DETACH, reboot, faults).

#include "driver/Usb.h"
#include "driver/sim/SimWireProtocol.h"
#include "tools/vtr-device-sim/DfuStateMachine.h"
#include "tools/vtr-device-sim/ImageSink.h"
#include "tools/vtr-device-sim/UnitConfig.h"

#include <sys/types.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Kelo::DeviceSim {

// One DFU class request as the controller saw it.
struct tRequestRecord {
  Orbis::IClock::time_point time{};
  Driver::Usb::tSetupPacket setup;
  Driver::Dfu::eRequest request = Driver::Dfu::eRequest::eGetStatus;
  Driver::Dfu::eState before = Driver::Dfu::eState::eAppIdle;
  Driver::Dfu::eState after = Driver::Dfu::eState::eAppIdle;
  DfuStateMachine::eOutcome outcome = DfuStateMachine::eOutcome::eAck;
  uint8_t bStatus = 0;      // GETSTATUS replies
  uint32_t pollTimeout = 0; // GETSTATUS replies
  bool early = false;       // a poll that came before the last bwPollTimeout had passed
};

struct tUnitStatus {
  bool plugged = false;
  bool dfuMode = false;
  uint16_t productId = 0;
  uint16_t release = 0;
  std::string serial;
  std::string socketName;
  std::string portPath;
  Driver::Dfu::eState state = Driver::Dfu::eState::eAppIdle;
  uint32_t blocksReceived = 0;
  uint64_t bytesReceived = 0;
  pid_t holder = 0; // the process that holds the unit, 0 when none does
};

// What a unit needs from the server that serves it.
struct tUnitHooks {
  std::function<void(const std::string&)> log;        // an event line, without time and unit
  std::function<void(const tRequestRecord&)> request; // a DFU class request was answered
  std::function<void(int fd)> watch;                  // serve this descriptor when it is readable
  std::function<void(int fd)> unwatch;                // before the descriptor is closed
  std::function<void()> wake;                         // from another thread: a check has ended
};

class SimUnit {
public:
  using TimePoint = Orbis::IClock::time_point;

  // `tag` makes the unit's socket names unique on the bus.
  SimUnit(const UnitConfig& config, std::string tag, tUnitHooks hooks);
  ~SimUnit();
  SimUnit(const SimUnit&) = delete;
  SimUnit& operator=(const SimUnit&) = delete;

  // The port it plugs into; set before the first plug when the configuration names none.
  const std::string& portPath() const { return m_portPath; }
  void setPortPath(std::string portPath) { m_portPath = std::move(portPath); }
  // Plugs into the bus in the configured start mode.
  bool plug(const std::filesystem::path& folder, TimePoint now);
  void unplug(const char* reason);
  // The user pulls the cable: off the bus for good, whatever return was due.
  void pull();

  // The descriptors it serves: the listening socket (when plugged) and the connections.
  int listeningSocket() const { return m_listen; }
  bool hasConnection(int connection) const;
  void accept();
  // Reads and answers one message of a connection; a closed connection is dropped.
  void serve(int connection, TimePoint now);
  // Moves time-driven behaviour on: DFU timers, leaving and coming back to the bus.
  void tick(TimePoint now);
  std::optional<TimePoint> nextDeadline() const;
  // True while the check of a received image runs on its own thread.
  bool checkRunning() const { return m_machine->checkRunning(); }

  // The injected faults stop, as when their cause went away.
  void clearFaults();

  tUnitStatus status() const;
  // The latest requests, at most config().requestLogLimit of them.
  std::vector<tRequestRecord> requestLog() const { return {m_requestLog.begin(), m_requestLog.end()}; }
  const UnitConfig& config() const { return m_config; }

private:
  struct tAnswer {
    DfuStateMachine::eOutcome outcome = DfuStateMachine::eOutcome::eAck;
    std::vector<uint8_t> data;
  };
  struct tConnection {
    int fd = -1;
    pid_t process = 0;
    bool claimed = false;
  };

  bool plugInto(bool dfuMode, TimePoint now);
  tAnswer handle(const Driver::Usb::tSetupPacket& setup, std::span<const uint8_t> data, TimePoint now);
  tAnswer standardRequest(const Driver::Usb::tSetupPacket& setup);
  tAnswer dfuRequest(const Driver::Usb::tSetupPacket& setup, std::span<const uint8_t> data, TimePoint now);
  void applyAction(TimePoint now);
  void closeConnection(int connection);
  void closeAll();
  tConnection* findConnection(int connection);
  // Another process than this connection's holds the unit.
  bool heldByOther(const tConnection& connection) const;
  void claim(tConnection& connection, uint32_t sequence);
  // A bus reset the host asked for, refused while another process holds the unit.
  void resetBus(tConnection& peer, uint32_t sequence, TimePoint now);
  // One control transfer: checked against its header, refused while another process holds the
  // unit's interfaces, then answered (or left unanswered) as the state machine says.
  void serveControlTransfer(tConnection& peer, const Driver::SimWire::tHeader& header, TimePoint now);
  void reply(int connection, const Driver::SimWire::tHeader& header, std::span<const uint8_t> data);
  void launchCheck(std::function<void()> job);
  void reportCheck();
  void log(const std::string& text) const;

  const UnitConfig m_config;
  const std::string m_tag;
  const tUnitHooks m_hooks;
  std::unique_ptr<IImageSink> m_sink;
  std::unique_ptr<DfuStateMachine> m_machine;
  std::filesystem::path m_folder;
  bool m_dfuMode = false;
  int m_listen = -1;
  std::string m_socketName;
  std::string m_portPath;
  unsigned m_plugCount = 0;
  std::vector<tConnection> m_connections;
  pid_t m_holder = 0;
  std::optional<TimePoint> m_replugAt;
  bool m_replugInDfuMode = false;
  bool m_noAnswerUsed = false;
  bool m_faultsCleared = false;
  std::vector<uint8_t> m_buffer;
  std::deque<tRequestRecord> m_requestLog;
  std::thread m_checkThread; // the image check of the last download
};

} // namespace Kelo::DeviceSim
