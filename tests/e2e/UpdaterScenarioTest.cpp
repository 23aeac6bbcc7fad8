// The updater from start-up to shut-down: the real module, application, wizard and upgrade
// logic, the real driver over the sim transport and an in-process simulated controller, on the
// headless platform. Only the clock is virtual. The loop runs the window's ticks; after each tick
// the test acts as the user would: it clicks the window's buttons, closes the window, plugs and
// pulls units, answers the message boxes and starts a second copy of the program. Every row also
// checks that the window never froze: the user-interface thread never slept on the clock while
// the update session waited (the session's waits belong to its worker).
#include "app/FirmwareUpdaterApp.h"
#include "app/Payload.h"
#include "app/UnitLock.h"
#include "app/UpdateWizardMainWidget.h"
#include "app/VTRUpdaterAppModule.h"
#include "app/VTRUpdaterUpgradeLogic.h"
#include "facet/headless/HeadlessPlatform.h"
#include "facet/headless/HeadlessWindow.h"
#include "orbis/MessageBox.h"
#include "tests/e2e/VirtualTimeTicks.h"
#include "tests/support/SimFixture.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/MultilineLabel.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

extern char** environ;

namespace Kelo::EndToEnd {
namespace {

using namespace std::chrono_literals;
using Wizard = UpdateWizardMainWidget;
using State = Wizard::eState;
using Orbis::eNo;
using Orbis::eYes;

const char* const kRebootQuestion =
    "Your device is taking a long time to reconnect, would you like to try for another 5 min?\xE2\x80\x9C";
const char* const kQuitQuestion = "An update is currently in progress. Interrupting the update process may damage the "
                                  "device.\nDo you really want to quit ?";
const char* const kSerial = "VTR61-0707";

// What the user does once the wizard shows the state a step waits for.
enum class eAct {
  eClickAction,     // the action button (RESCAN, UPDATE, RETRY)
  eClickQuit,       // the QUIT (or FINISH) button
  eCloseWindow,     // the window manager's close request
  ePlug,            // plugs the scenario's unit in
  ePull,            // pulls the unit out
  ePowerCycle,      // pulls the unit and plugs in a sound one with the same serial number (or
                    // the same one once the user may open it)
  eStartSecondCopy, // starts the program again
};

// More than the state that a step waits for.
enum class eAlso {
  eNothing,
  eWorkerHeld, // the worker is held in the middle of the image
  eSecondCopyEnded,
};

struct tStep {
  State state;
  eAct act;
  eAlso also = eAlso::eNothing;
};

struct tQuestion {
  std::string text;
  int answer;
  Orbis::IClock::time_point when;
  int32_t rebootWaitCount;
};

// What a run leaves for the checks.
struct tRun {
  std::vector<State> path;           // the states seen after ticks, repeats removed
  std::vector<std::string> messages; // the messages seen after ticks, repeats removed
  State finalState = State::eConnect;
  int32_t result = 0;
  std::string message;
  bool loopEnded = false; // the application quit by itself (not at the test's virtual time limit)
  std::vector<tQuestion> questions;
  std::vector<Orbis::IClock::duration> sleptAtStep; // virtual time slept by the system when each step acted
  Orbis::IClock::duration sleptAtEnd{};             // ... when the final state was first seen
  int secondCopyStatus = -1;
  int raisesWhenSecondCopyEnded = 0;
  size_t detaches = 0; // DETACH requests seen by the last unit plugged in
  uint64_t bytesReceived = 0;
  Orbis::IClock::duration longestUiSleep{}; // the longest sleep of the user-interface thread
};

// The clock of the run, recording how long the user-interface thread sleeps on it: a window that
// sleeps there does not paint, answer or turn its wheel.
class UiSleepRecorder : public Orbis::IClock {
public:
  explicit UiSleepRecorder(Orbis::IClock& clock) : m_clock(clock), m_uiThread(std::this_thread::get_id()) {}
  time_point now() override { return m_clock.now(); }
  void sleepFor(duration length, bool interruptible) override
  {
    if (std::this_thread::get_id() == m_uiThread && length > m_longest)
      m_longest = length;
    m_clock.sleepFor(length, interruptible);
  }
  duration longest() const { return m_longest; }

private:
  Orbis::IClock& m_clock;
  const std::thread::id m_uiThread;
  duration m_longest{};
};

class UpdaterScenario;

struct tScenario {
  const char* name;
  bool unitAtStart = true;                                         // plugged in before the program starts
  std::function<void(DeviceSim::UnitConfig&)> configure = nullptr; // the unit's faults, on a 1.8.0 Vantor 61
  bool payload = true;           // false: the program's own payload resource, which the test program lacks
  bool holdWorker = false;       // the worker waits in the middle of the image for the quit question
  bool lockedElsewhere = false;  // another of our programs holds the unit's lock
  std::vector<int> answers = {}; // to the message boxes, in order
  std::vector<tStep> steps = {};
  std::vector<State> path = {};
  int32_t shownCode = 0; // the result cell at the end (0: not checked)
  size_t detaches = 0;   // DETACH requests the last unit saw
  std::function<void(const tRun&, UpdaterScenario&)> more = nullptr;
};

void PrintTo(const tScenario& scenario, std::ostream* out)
{
  *out << scenario.name;
}

// Holds the worker at its first report of progress, in the middle of the image, until the test
// lets it go or the logic asks the download to stop.
class WorkerGate {
public:
  void hold(const Bridge2::DFUDevice& device)
  {
    std::unique_lock lock(m_mutex);
    if (m_used)
      return;
    m_used = true;
    m_held = true;
    // Not a boost interruption point, so the logic's interruption waits for its own.
    while (!m_released && !device.stopRequested())
      m_changed.wait_for(lock, 1ms);
    m_held = false;
  }
  void release()
  {
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }
  bool held()
  {
    std::lock_guard lock(m_mutex);
    return m_held;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_used = false;
  bool m_held = false;
  bool m_released = false;
};

class UpdaterScenario : public TestSupport::VirtualTimeSimFixture, public ::testing::WithParamInterface<tScenario> {
public:
  // A unit of the scenario, on its own.
  DeviceSim::UnitConfig scenarioUnit() const
  {
    DeviceSim::UnitConfig config = unit(kSerial, 0x0180);
    if (GetParam().configure)
      GetParam().configure(config);
    return config;
  }
  std::vector<uint8_t>& image() { return m_image; }
  DeviceSim::SimServer& server() { return *m_server; }
  DeviceSim::SimulatorClock& clock() { return *m_clock; }
  size_t lastUnit() const { return m_lastUnit; }
  using SimFixture::count;

protected:
  void SetUp() override
  {
    VirtualTimeSimFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // A private runtime folder for the single-instance socket.
    const auto runtime = m_folder.path() / "runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("KELO_FACET_PLATFORM", "headless", 1);
    // Two megabytes: the worker reports progress once in the middle.
    m_image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7", 2048);
    ASSERT_FALSE(m_image.empty());
  }

  tRun run();

private:
  void afterTick();
  bool reached(const tStep& step);
  void act(const tStep& step);
  void click(const Trellis::Button& button);
  Facet::DETAIL::HeadlessWindow* mainWindow();
  int present(const Orbis::tMessageBoxRequest& request);

  std::vector<uint8_t> m_image;
  size_t m_lastUnit = 0;
  FirmwareUpdaterApp* m_app = nullptr;
  WorkerGate m_gate;
  tRun m_run;
  size_t m_step = 0;
  size_t m_answer = 0;
  Orbis::IClock::time_point m_deadline;
  pid_t m_secondCopy = -1;
  uint32_t m_clickTime = 0;
  bool m_stoppedByTest = false;
};

tRun UpdaterScenario::run()
{
  const tScenario& scenario = GetParam();
  m_run = {};
  if (scenario.unitAtStart)
    m_lastUnit = plug(scenarioUnit());
  UnitLock otherProgram;
  if (scenario.lockedElsewhere) {
    EXPECT_EQ(otherProgram.acquire(kSerial), UnitLock::eResult::eHeld);
  }
  UiSleepRecorder recorder(*m_clock);
  const Orbis::ScopedClock recording(recorder);

  VTRUpdaterAppModule module;
  const bool started = module.init();
  EXPECT_TRUE(started);
  m_app = dynamic_cast<FirmwareUpdaterApp*>(module.application());
  if (started && m_app) {
    // Without a source the logic looks for the payload resource, which this program has none of.
    if (scenario.payload)
      module.logic()->setPayloadSource([this]() -> std::optional<tPayload> {
        return tPayload{m_image.data(), uint32_t(m_image.size())};
      });
    if (scenario.holdWorker)
      module.logic()->setProgressHandler([this, logic = module.logic()](uint64_t sent, uint64_t total) {
        if (sent < total)
          m_gate.hold(logic->device());
      });
    const auto previous = Orbis::setMessageBoxPresenter([this](const auto& request) { return present(request); });
    m_app->eventTimers().setBridge(
        std::make_unique<VirtualTimeTicks>(m_app->eventTimers(), *m_clock, [this] { afterTick(); }));
    // Two virtual hours bound a scenario that goes wrong; the longest one needs about eleven minutes.
    m_deadline = m_clock->now() + 2h;
    m_app->run();
    m_run.loopEnded = !m_stoppedByTest;
    Orbis::setMessageBoxPresenter(previous);
    const Wizard& wizard = *m_app->wizard();
    m_run.finalState = State(wizard.getState());
    m_run.result = wizard.getUpdateResult();
    m_run.message = wizard.infoLabel()->getText();
  }
  m_run.longestUiSleep = recorder.longest();
  module.shutdown(started);
  m_app = nullptr;
  if (m_secondCopy > 0)
    waitpid(m_secondCopy, nullptr, 0);
  m_server->synchronize();
  m_run.detaches = count(m_lastUnit, Driver::Dfu::eRequest::eDetach);
  m_run.bytesReceived = m_server->unitStatus(m_lastUnit).bytesReceived;
  return m_run;
}

void UpdaterScenario::afterTick()
{
  const Wizard& wizard = *m_app->wizard();
  const State state = State(wizard.getState());
  if (m_run.path.empty() || m_run.path.back() != state) {
    m_run.path.push_back(state);
    m_run.sleptAtEnd = m_clock->slept();
  }
  const std::string& message = wizard.infoLabel()->getText();
  if (m_run.messages.empty() || m_run.messages.back() != message)
    m_run.messages.push_back(message);
  const auto& steps = GetParam().steps;
  if (m_step < steps.size() && reached(steps[m_step])) {
    m_run.sleptAtStep.push_back(m_clock->slept());
    act(steps[m_step++]);
  }
  if (m_clock->now() > m_deadline) {
    ADD_FAILURE() << "still at step " << m_step << " in state " << state << " after two virtual hours";
    m_stoppedByTest = true;
    m_app->quitNow();
  }
  // While the image travels, let the worker have the processor instead of spinning.
  if (state == State::eUpdating && wizard.getUpdateResult() == 0)
    std::this_thread::sleep_for(1ms);
}

bool UpdaterScenario::reached(const tStep& step)
{
  if (m_app->wizard()->getState() != step.state)
    return false;
  // A person acts on a settled view: while a session runs, only Updating's close request.
  if (m_app->wizard()->sessionActive() && step.state != State::eUpdating)
    return false;
  switch (step.also) {
  case eAlso::eNothing: return true;
  case eAlso::eWorkerHeld: return m_gate.held();
  case eAlso::eSecondCopyEnded: {
    int status = 0;
    if (waitpid(m_secondCopy, &status, WNOHANG) != m_secondCopy) {
      // The second copy is a process of its own: give it the processor.
      std::this_thread::sleep_for(2ms);
      return false;
    }
    m_secondCopy = -1;
    m_run.secondCopyStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (auto* window = mainWindow())
      m_run.raisesWhenSecondCopyEnded = window->raiseCount();
    return true;
  }
  }
  return false;
}

void UpdaterScenario::act(const tStep& step)
{
  Wizard& wizard = *m_app->wizard();
  switch (step.act) {
  case eAct::eClickAction: click(*wizard.actionButton()); break;
  case eAct::eClickQuit: click(*wizard.quitButton()); break;
  case eAct::eCloseWindow:
    if (auto* window = mainWindow())
      window->injectCloseRequest();
    break;
  case eAct::ePlug: m_lastUnit = plug(scenarioUnit()); break;
  case eAct::ePull: m_server->pullUnit(m_lastUnit); break;
  case eAct::ePowerCycle:
    m_server->pullUnit(m_lastUnit);
    m_lastUnit = plug(unit(kSerial, 0x0180));
    break;
  case eAct::eStartSecondCopy: {
    char* arguments[] = {const_cast<char*>(KELO_SECOND_COPY), nullptr};
    EXPECT_EQ(posix_spawn(&m_secondCopy, KELO_SECOND_COPY, nullptr, nullptr, arguments, environ), 0);
    break;
  }
  }
}

void UpdaterScenario::click(const Trellis::Button& button)
{
  auto* window = mainWindow();
  ASSERT_NE(window, nullptr);
  const Facet::Rect rect = button.getRect();
  const int32_t x = (rect.left + rect.right) / 2;
  const int32_t y = (rect.top + rect.bottom) / 2;
  window->injectMotion(x, y);
  // Far apart in time: never a double click.
  m_clickTime += 1000;
  window->injectButton(x, y, 1, true, m_clickTime);
  window->injectButton(x, y, 1, false, m_clickTime + 50);
}

Facet::DETAIL::HeadlessWindow* UpdaterScenario::mainWindow()
{
  auto* platform = Facet::DETAIL::HeadlessPlatform::current();
  if (!platform)
    return nullptr;
  for (auto* window : platform->windows())
    if (window->title() == "VTR Updater")
      return window;
  return nullptr;
}

int UpdaterScenario::present(const Orbis::tMessageBoxRequest& request)
{
  const auto& answers = GetParam().answers;
  // An unexpected question gets its default answer and fails the count check.
  const int answer = m_answer < answers.size() ? answers[m_answer] : request.buttons.at(request.defaultButton);
  ++m_answer;
  m_run.questions.push_back({request.text, answer, m_clock->now(), m_app ? m_app->wizard()->getRebootWaitCount() : -1});
  // No lets a held worker go on.
  if (answer == eNo)
    m_gate.release();
  return answer;
}

// The stopped update leaves the unit in update mode, told to abort, with part of the image (it
// reports dfuERROR once reset); the updater started again brings it to 1.8.7.
void recoversFromTheStop(const tRun& run, UpdaterScenario& fixture)
{
  EXPECT_GT(run.bytesReceived, 0u);
  EXPECT_LT(run.bytesReceived, fixture.image().size()) << "the transfer stopped in the middle";
  ASSERT_EQ(run.questions.size(), 1u);
  EXPECT_EQ(run.questions[0].text, kQuitQuestion);
  EXPECT_EQ(fixture.count(fixture.lastUnit(), Driver::Dfu::eRequest::eAbort), 1u);
  const auto status = fixture.server().unitStatus(fixture.lastUnit());
  EXPECT_TRUE(status.plugged && status.dfuMode);
  EXPECT_EQ(status.release, 0x0180);

  VTRUpdaterUpgradeLogic logic;
  logic.setPayloadSource([&fixture]() -> std::optional<tPayload> {
    return tPayload{fixture.image().data(), uint32_t(fixture.image().size())};
  });
  ASSERT_TRUE(logic.scanForDevice());
  ASSERT_TRUE(logic.rebootIntoUpdateMode());
  VTRUpdaterUpgradeLogic::ResultCell result{0};
  ASSERT_TRUE(logic.startUpdate(result));
  // The worker's sleeps are virtual: it ends in moments.
  for (int i = 0; i < 2000 && result.load() == 0; ++i)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(result.load(), 1);
  fixture.clock().advance(5s);
  EXPECT_EQ(fixture.server().unitStatus(fixture.lastUnit()).release, 0x0187);
}

using enum UpdateWizardMainWidget::eState;
using A = eAct;

const tScenario kScenarios[] = {
    // The unit is there, but without the udev rule: the view says so and names the rule.
    {.name = "AccessDeniedNamesTheRuleUntilItIsInstalled",
     .configure = [](DeviceSim::UnitConfig& c) { c.accessDenied = true; },
     .steps = {{eConnect, A::eClickAction},
               {eConnect, A::ePowerCycle},
               {eConnect, A::eClickAction},
               {eUpdateAvailable, A::eClickQuit}},
     .path = {eConnect, eUpdateAvailable},
     .more =
         [](const tRun& run, UpdaterScenario&) {
           ASSERT_GE(run.messages.size(), 2u);
           // The advice depends on whether this machine has the rule installed; both name it.
           EXPECT_EQ(run.messages[0].rfind("Your VANTOR is connected, but this user may not open it", 0), 0u)
               << run.messages[0];
           const std::string& advice = run.messages[0];
           EXPECT_TRUE(advice.find("The udev rule is installed") != std::string::npos ||
                       advice.find("/usr/lib/udev/rules.d/70-kelo-vantor.rules") != std::string::npos)
               << advice;
           EXPECT_EQ(run.messages[1].rfind("A firmware update is available", 0), 0u) << run.messages[1];
         }},
    {.name = "NoControllerThenRescanFindsOne",
     .unitAtStart = false,
     .steps = {{eConnect, A::eClickAction},
               {eConnect, A::ePlug},
               {eConnect, A::eClickAction},
               {eUpdateAvailable, A::eClickQuit}},
     .path = {eConnect, eUpdateAvailable},
     .more =
         [](const tRun& run, UpdaterScenario&) {
           ASSERT_FALSE(run.messages.empty());
           EXPECT_EQ(run.messages[0], "Please connect your VANTOR and click RESCAN.");
         }},
    // The hidden action button of UpToDate starts nothing.
    {.name = "AlreadyUpToDate",
     .configure = [](DeviceSim::UnitConfig& c) { c.release = 0x0187; },
     .steps = {{eUpToDate, A::eClickAction}, {eUpToDate, A::eClickQuit}},
     .path = {eUpToDate}},
    {.name = "AlreadyInUpdateModeNeedsNoDetach",
     .configure = [](DeviceSim::UnitConfig& c) { c.startInDfuMode = true; },
     .steps = {{eUpdateAvailable, A::eClickAction}, {eSucceeded, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdating, eSucceeded},
     .shownCode = 1},
    {.name = "UpdateSucceedsAndFinishQuits",
     .steps = {{eUpdateAvailable, A::eClickAction}, {eSucceeded, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdating, eSucceeded},
     .shownCode = 1,
     .detaches = 1},
    // RETRY finds nothing in update mode, scans and detaches the power-cycled unit.
    {.name = "DetachRefusedThenRetrySucceeds",
     .configure = [](DeviceSim::UnitConfig& c) { c.dfu.detachRefused = true; },
     .steps = {{eUpdateAvailable, A::eClickAction},
               {eUpdateModeFailed, A::ePowerCycle},
               {eUpdateModeFailed, A::eClickAction},
               {eSucceeded, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdateModeFailed, eUpdating, eSucceeded},
     .shownCode = 1,
     .detaches = 1},
    {.name = "NeverReappearsAndRetryFindsNothing",
     .configure = [](DeviceSim::UnitConfig& c) { c.neverReappear = true; },
     .steps = {{eUpdateAvailable, A::eClickAction},
               {eUpdateModeFailed, A::eClickAction},
               {eUpdateModeFailed, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdateModeFailed},
     .detaches = 1},
    {.name = "TransferSizeTooLargeFailsWithMinus2",
     .configure = [](DeviceSim::UnitConfig& c) { c.dfu.transferSize = 8192; },
     .steps = {{eUpdateAvailable, A::eClickAction}, {eFailed, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdating, eFailed},
     .shownCode = -2,
     .detaches = 1},
    {.name = "MissingPayloadFailsWithMinus3AfterTheHold",
     .configure = [](DeviceSim::UnitConfig& c) { c.startInDfuMode = true; },
     .payload = false,
     .steps = {{eUpdateAvailable, A::eClickAction}, {eFailed, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdating, eFailed},
     .shownCode = -3,
     .more =
         [](const tRun& run, UpdaterScenario&) {
           ASSERT_EQ(run.sleptAtStep.size(), 2u);
           EXPECT_GE(run.sleptAtEnd - run.sleptAtStep[0], 10s) << "the result comes after the 10 s hold";
         }},
    {.name = "BackWith186FailsWith1",
     .configure = [](DeviceSim::UnitConfig& c) { c.dfu.rebootRelease = 0x0186; },
     .steps = {{eUpdateAvailable, A::eClickAction}, {eFailed, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdating, eFailed},
     .shownCode = 1,
     .detaches = 1},
    // Manifestation-tolerant, so the download ends without the unit's return.
    {.name = "StaysAwayYesWaits299MoreNoFails",
     .configure =
         [](DeviceSim::UnitConfig& c) {
           c.dfu.manifestationTolerant = true;
           c.rebootDelay = 24h;
         },
     .answers = {eYes, eNo},
     .steps = {{eUpdateAvailable, A::eClickAction}, {eFailed, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdating, eFailed},
     .shownCode = 1,
     .detaches = 1,
     .more =
         [](const tRun& run, UpdaterScenario&) {
           ASSERT_EQ(run.questions.size(), 2u);
           for (const auto& question : run.questions) {
             EXPECT_EQ(question.text, kRebootQuestion);
             EXPECT_EQ(question.rebootWaitCount, 300);
           }
           EXPECT_EQ(std::string(kRebootQuestion).size(), 91u);
           // After Yes, 300 one-second looks (and the window's ticks meanwhile) before it asks again.
           EXPECT_GE(run.questions[1].when - run.questions[0].when, 300s);
         }},
    {.name = "QuitWhileTransferringNoKeepsUpdating",
     .holdWorker = true,
     .answers = {eNo},
     .steps = {{eUpdateAvailable, A::eClickAction},
               {eUpdating, A::eCloseWindow, eAlso::eWorkerHeld},
               {eSucceeded, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdating, eSucceeded},
     .shownCode = 1,
     .detaches = 1,
     .more =
         [](const tRun& run, UpdaterScenario& fixture) {
           ASSERT_EQ(run.questions.size(), 1u);
           EXPECT_EQ(run.questions[0].text, kQuitQuestion);
           EXPECT_EQ(run.bytesReceived, fixture.image().size());
         }},
    {.name = "QuitWhileTransferringYesStopsAndLeavesTheUnitRecoverable",
     .holdWorker = true,
     .answers = {eYes},
     .steps = {{eUpdateAvailable, A::eClickAction}, {eUpdating, A::eCloseWindow, eAlso::eWorkerHeld}},
     .path = {eUpdateAvailable, eUpdating},
     .detaches = 1,
     .more = recoversFromTheStop},
    // The transfer is reported as failed while the unit restarts (it takes longer than its
    // manifestation wait allows), and the unit is back with 1.8.7 a little later: that is success.
    {.name = "SlowRestartAfterAReportedFailureSucceeds",
     .configure = [](DeviceSim::UnitConfig& c) { c.rebootDelay = 40s; },
     .steps = {{eUpdateAvailable, A::eClickAction}, {eSucceeded, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdating, eSucceeded},
     .shownCode = -2,
     .detaches = 1},
    {.name = "PlugDuringConnectNeedsNoRescan",
     .unitAtStart = false,
     .steps = {{eConnect, A::ePlug}, {eUpdateAvailable, A::eClickQuit}},
     .path = {eConnect, eUpdateAvailable}},
    {.name = "PullDuringUpdateAvailableReturnsToConnect",
     .steps = {{eUpdateAvailable, A::ePull}, {eConnect, A::eClickQuit}},
     .path = {eUpdateAvailable, eConnect}},
    // The unit stays attached after the failure: RETRY runs the update again on a sound unit.
    {.name = "RetryFromFailedSucceeds",
     .configure = [](DeviceSim::UnitConfig& c) { c.dfu.transferSize = 8192; },
     .steps = {{eUpdateAvailable, A::eClickAction},
               {eFailed, A::ePowerCycle},
               {eFailed, A::eClickAction},
               {eSucceeded, A::eClickQuit}},
     .path = {eUpdateAvailable, eUpdating, eFailed, eUpdating, eSucceeded},
     .shownCode = 1,
     .detaches = 1},
    // Another program updates the unit: the window says so and leaves it alone.
    {.name = "UnitLockedByAnotherProgramIsLeftAlone",
     .lockedElsewhere = true,
     .answers = {Orbis::eOK},
     .steps = {{eUpdateAvailable, A::eClickAction}, {eUpdateAvailable, A::eClickQuit}},
     .path = {eUpdateAvailable},
     .more =
         [](const tRun& run, UpdaterScenario&) {
           ASSERT_EQ(run.questions.size(), 1u);
           EXPECT_EQ(run.questions[0].text.rfind("Another program is updating this VANTOR", 0), 0u);
         }},
    {.name = "SecondCopyHandsOverAndEnds",
     .steps = {{eUpdateAvailable, A::eStartSecondCopy}, {eUpdateAvailable, A::eClickQuit, eAlso::eSecondCopyEnded}},
     .path = {eUpdateAvailable},
     .more =
         [](const tRun& run, UpdaterScenario&) {
           EXPECT_EQ(run.secondCopyStatus, 0);
           EXPECT_EQ(run.raisesWhenSecondCopyEnded, 1) << "the running copy brought its window to the front";
         }},
};

TEST_P(UpdaterScenario, RunsAsTheUserSeesIt)
{
  const tScenario& scenario = GetParam();
  const tRun result = run();
  EXPECT_EQ(result.path, scenario.path);
  EXPECT_EQ(result.finalState, scenario.path.back());
  EXPECT_TRUE(result.loopEnded) << "the program ends through its own quit";
  EXPECT_EQ(result.sleptAtStep.size(), scenario.steps.size()) << "every step was reached";
  EXPECT_EQ(result.questions.size(), scenario.answers.size());
  if (scenario.shownCode != 0) {
    EXPECT_EQ(result.result, scenario.shownCode);
  }
  if (result.finalState == eFailed) {
    EXPECT_NE(result.message.find("(error " + std::to_string(scenario.shownCode) + ")"), std::string::npos)
        << result.message;
  }
  EXPECT_EQ(result.detaches, scenario.detaches);
  // One tick at most: anything longer is a wait that belongs to the session's worker.
  EXPECT_LE(result.longestUiSleep, 40ms) << "the window slept while the session waited";
  if (scenario.more)
    scenario.more(result, *this);
}

INSTANTIATE_TEST_SUITE_P(Updater, UpdaterScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<tScenario>& info) { return info.param.name; });

} // namespace
} // namespace Kelo::EndToEnd
