#pragma once
// One update of the unit the logic has open, from the switch into update mode to the unit's
// return with the new release, on a worker thread: the window's loop and the command line's
// progress keep running while it waits. Both front ends start it the same way, take its events
// in order (UpdateSessionEvent.h) and map them to their own views and lines.
//
// A stop request is noticed within one 250 ms slice of any wait; once the image has been sent
// whole, the unit's check of it is left to finish first (see VTRUpdaterUpgradeLogic::requestStop).

#include "app/IUpdateSession.h"
#include "app/UnitLock.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "app/desktop/SleepInhibitor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Kelo {

class UpdateSession : public IUpdateSession {
public:
  // One-second looks for the unit while it restarts before the question is asked.
  static constexpr int kRebootWaitSteps = 300;
  // The pause after the transfer before the first look.
  static constexpr std::chrono::seconds kHold{10};

  explicit UpdateSession(VTRUpdaterUpgradeLogic& logic);
  // Stops a running session and waits for its worker.
  ~UpdateSession() override;
  UpdateSession(const UpdateSession&) = delete;
  UpdateSession& operator=(const UpdateSession&) = delete;

  // Starts the worker; false while one runs. Events of an earlier session not taken are dropped.
  bool start(eStart how) override;
  // True from start until the worker has reported eEnded.
  bool running() const override { return m_running; }
  // The events since the last call, oldest first.
  std::vector<tUpdateSessionEvent> takeEvents() override;
  // Waits (real time) until an event is there or `timeout` has passed; true when one is there.
  bool waitForEvent(std::chrono::milliseconds timeout);
  // Asks the worker to stop (any thread); it reports eEnded with eStopped, or with the outcome
  // it reached anyway.
  void requestStop() override;
  // The answer to eQuestion: true waits another kRebootWaitSteps seconds.
  void answer(bool waitLonger) override;
  // requestStop, cutting off the unit's check of a complete image too, then waits for the worker.
  void stop();
  // Waits for a worker that has ended or is about to.
  void join();

  // The program that holds the machine awake during the transfer and the restart waits, as the
  // desktop names it to the user.
  void setProgramName(std::string name) { m_programName = std::move(name); }
  // Called on the worker with each event as it is posted, before the worker goes on: for a test
  // that must act at an exact step whatever the threads' timing. Set before start.
  void setEventObserver(std::function<void(const tUpdateSessionEvent&)> observer) { m_observer = std::move(observer); }

private:
  using Event = tUpdateSessionEvent;

  void run(eStart how);
  bool switchIntoUpdateMode(eStart how);
  // The outcome once the transfer has ended with `code`.
  void lookForTheUnit(int32_t code);
  // Sleeps in 250 ms slices; false when a stop was requested.
  bool pause(std::chrono::milliseconds length);
  // Waits for answer() or a stop request.
  std::optional<bool> awaitAnswer();
  void post(Event event);
  void end(Event event);
  void endStopped();

  VTRUpdaterUpgradeLogic& m_logic;
  std::thread m_worker;
  std::atomic<bool> m_running{false};
  std::string m_programName = "VTR Updater";
  // Held from the transfer's start to the session's end: a machine that sleeps or shuts down
  // mid-transfer leaves the unit without firmware.
  SleepInhibitor m_sleepInhibitor;
  // Held for the whole session, the switch into update mode included.
  UnitLock m_unitLock;

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Event> m_events;
  std::optional<bool> m_answer;
  bool m_stop = false;
  std::function<void(const tUpdateSessionEvent&)> m_observer;

  // The worker's own.
  Bridge2::USBDeviceInfo m_unit; // the unit as the session found it first
  std::string m_previousSerial;
  std::chrono::steady_clock::time_point m_dataStarted;
  std::atomic<double> m_dataSeconds{0}; // the data phase's length, once it ended
  std::atomic<uint64_t> m_sent{0};
  std::atomic<bool> m_sentWhole{false};
  bool m_transferBegun = false;
};

} // namespace Kelo
