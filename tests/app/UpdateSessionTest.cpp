// The update session against simulated units in virtual time: the events each road reports, in
// order, and the outcome it ends with, including the roads where the first answer is not the
// truth (a slow restart after a reported failure, another product or an older release back).
#include "app/UpdateSession.h"
#include "app/Payload.h"
#include "tests/app/SessionRun.h"
#include "tests/support/SimFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace Kelo {
namespace {

using namespace std::chrono_literals;
using Event = tUpdateSessionEvent;

class UpdateSessionTest : public TestSupport::VirtualTimeSimFixture {
protected:
  void SetUp() override
  {
    VirtualTimeSimFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    m_image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7", 1024);
    ASSERT_FALSE(m_image.empty());
  }

  // Runs a session on the scanned unit to its end; the events in order.
  std::vector<Event> run(VTRUpdaterUpgradeLogic& logic, UpdateSession& session,
                         IUpdateSession::eStart how = IUpdateSession::eStart::eSwitch)
  {
    logic.setPayloadSource([this]() -> std::optional<tPayload> {
      return tPayload{m_image.data(), uint32_t(m_image.size())};
    });
    EXPECT_TRUE(session.start(how));
    return TestSupport::runSessionToEnd(session, [&session](const Event& event) {
      if (event.kind == Event::eQuestion)
        session.answer(false);
    });
  }

  static std::vector<Event::eKind> kindsWithoutProgress(const std::vector<Event>& events)
  {
    std::vector<Event::eKind> kinds;
    for (const auto& event : events)
      if (event.kind != Event::eProgress && event.kind != Event::eLooking)
        kinds.push_back(event.kind);
    return kinds;
  }

  std::vector<uint8_t> m_image;
};

struct tRoad {
  const char* name;
  std::function<void(DeviceSim::UnitConfig&)> configure;
  std::vector<Event::eKind> kinds; // without progress and looks
  Event::eOutcome outcome;
  int32_t code;
  uint16_t releaseAfter; // the unit's release at the end (0: not checked)
};

TEST_F(UpdateSessionTest, EachRoadReportsItsStepsAndTheTruthAtItsEnd)
{
  const tRoad roads[] = {
      {"a unit that takes the update",
       [](auto&) {},
       {Event::eSwitching, Event::eInUpdateMode, Event::eFinishing, Event::eSent, Event::eTransferEnded, Event::eBack,
        Event::eEnded},
       Event::eUpdated,
       1,
       0x0187},
      // Longer than the manifestation wait allows: the transfer is reported failed, the unit comes
      // back updated while the session looks for it.
      {"a slow restart after a reported failure",
       [](auto& c) { c.rebootDelay = 40s; },
       {Event::eSwitching, Event::eInUpdateMode, Event::eFinishing, Event::eTransferEnded, Event::eBack, Event::eEnded},
       Event::eUpdated,
       -2,
       0x0187},
      {"back with an older release",
       [](auto& c) { c.dfu.rebootRelease = 0x0186; },
       {Event::eSwitching, Event::eInUpdateMode, Event::eFinishing, Event::eSent, Event::eTransferEnded, Event::eBack,
        Event::eEnded},
       Event::eOtherRelease,
       1,
       0x0186},
      {"a unit that never comes back in update mode",
       [](auto& c) { c.neverReappear = true; },
       {Event::eSwitching, Event::eEnded},
       Event::eNoUpdateMode,
       0,
       0},
      {"a transfer size the unit cannot take",
       [](auto& c) { c.dfu.transferSize = 8192; },
       {Event::eSwitching, Event::eInUpdateMode, Event::eTransferEnded, Event::eBack, Event::eEnded},
       Event::eTransferFailed,
       -2,
       0x0180},
  };
  int serial = 0;
  for (const tRoad& road : roads) {
    SCOPED_TRACE(road.name);
    DeviceSim::UnitConfig config = unit("", 0x0180);
    config.serial = "VTR61-070" + std::to_string(serial++);
    config.dfu.pollTimeoutMs = 0;
    road.configure(config);
    const size_t index = plug(config);
    VTRUpdaterUpgradeLogic logic;
    logic.setPreferredSerialNumber(config.serial);
    ASSERT_TRUE(logic.scanForDevice());
    logic.setPreferredSerialNumber("");
    UpdateSession session(logic);
    const std::vector<Event> events = run(logic, session);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(kindsWithoutProgress(events), road.kinds);
    EXPECT_EQ(events.back().outcome, road.outcome);
    EXPECT_EQ(events.back().code, road.code);
    EXPECT_FALSE(session.running());
    EXPECT_EQ(logic.preferredSerialNumber(), "") << "later scans look for what they looked for before";
    m_server->synchronize();
    if (road.releaseAfter != 0) {
      EXPECT_EQ(m_server->unitStatus(index).release, road.releaseAfter);
    }
    m_server->pullUnit(index);
  }
}

// A unit back with the ids of another model is not the unit that was updated.
TEST_F(UpdateSessionTest, AnotherProductComingBackIsNoSuccess)
{
  DeviceSim::UnitConfig config = unit("VTR61-0800", 0x0180);
  config.dfu.pollTimeoutMs = 0;
  size_t index = plug(config);
  VTRUpdaterUpgradeLogic logic;
  ASSERT_TRUE(logic.scanForDevice());
  // Once the image is sent whole, the 61 leaves and an 88 with its serial number and the new
  // release takes its place.
  logic.setProgressHandler([&](uint64_t sent, uint64_t total) {
    if (sent != total)
      return;
    m_server->pullUnit(index);
    DeviceSim::UnitConfig other = unit("VTR61-0800", 0x0187);
    other.model = 88;
    index = plug(other);
  });
  UpdateSession session(logic);
  const std::vector<Event> events = run(logic, session);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().outcome, Event::eOtherRelease);
  EXPECT_TRUE(events.back().otherProduct);
}

// A stop request during the switch: the unit, detached but not yet found again, is found and sent
// back to its firmware, so a stop before the transfer changes nothing.
TEST_F(UpdateSessionTest, AStopDuringTheSwitchSendsTheUnitBack)
{
  const size_t index = plug(unit("VTR61-0900", 0x0180));
  VTRUpdaterUpgradeLogic logic;
  ASSERT_TRUE(logic.scanForDevice());
  UpdateSession session(logic);
  // Asked by the worker as it reports the switch: always during the switch, whatever the timing.
  session.setEventObserver([&session](const Event& event) {
    if (event.kind == Event::eSwitching)
      session.requestStop();
  });
  ASSERT_TRUE(session.start(IUpdateSession::eStart::eSwitch));
  const std::vector<Event> events = TestSupport::runSessionToEnd(session);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().outcome, Event::eStopped);
  EXPECT_EQ(events.back().stoppedIn, Event::eBeforeTransfer);
  EXPECT_FALSE(events.back().leftInUpdateMode);
  EXPECT_EQ(count(index, Driver::Dfu::eRequest::eDnload), 0u) << "nothing was written";
  m_clock->advance(5s);
  const auto status = m_server->unitStatus(index);
  EXPECT_TRUE(status.plugged);
  EXPECT_FALSE(status.dfuMode) << "back in its firmware";
}

// A stop while the unit checks a complete image lets the check finish: the unit ends on the new
// release, and the session says the image had been sent whole.
TEST_F(UpdateSessionTest, AStopWhileTheUnitChecksTheImageLetsItFinish)
{
  DeviceSim::UnitConfig config = unit("VTR61-0902", 0x0180, true);
  config.dfu.pollTimeoutMs = 0;
  config.dfu.manifestationTolerant = true;
  config.dfu.checkTimeMs = 20000; // within the 30 s the session allows a check
  const size_t index = plug(config);
  VTRUpdaterUpgradeLogic logic;
  logic.setPayloadSource([this]() -> std::optional<tPayload> {
    return tPayload{m_image.data(), uint32_t(m_image.size())};
  });
  ASSERT_TRUE(logic.scanForDevice());
  UpdateSession session(logic);
  // The stop comes from the worker itself as it reports the check, so the check cannot be over
  // before the stop, however the threads are scheduled.
  session.setEventObserver([&session](const Event& event) {
    if (event.kind == Event::eFinishing)
      session.requestStop();
  });
  ASSERT_TRUE(session.start(IUpdateSession::eStart::eSwitch));
  const std::vector<Event> events = TestSupport::runSessionToEnd(session);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().outcome, Event::eStopped);
  EXPECT_EQ(events.back().stoppedIn, Event::eAfterTransfer);
  m_clock->advance(10s);
  EXPECT_EQ(m_server->unitStatus(index).release, 0x0187) << "the check was not cut off";
}

// Between the switch and the reopen another program could take the unit: it is claimed as soon
// as it is back in update mode (the unit here is off the bus for a second).
TEST_F(UpdateSessionTest, ASwitchedUnitIsClaimedAsSoonAsItIsBack)
{
  plug(unit("VTR61-0903", 0x0180));
  VTRUpdaterUpgradeLogic logic;
  ASSERT_TRUE(logic.scanForDevice());
  const auto detached = m_clock->now();
  ASSERT_TRUE(logic.rebootIntoUpdateMode());
  EXPECT_LE(m_clock->now() - detached, 1500ms);
}

// The mechanism under it: a stop right after the detach leaves the unit on its way into update
// mode; the logic finds it there and sends it back.
TEST_F(UpdateSessionTest, AnInterruptedSwitchIsUndone)
{
  const size_t index = plug(unit("VTR61-0901", 0x0180));
  VTRUpdaterUpgradeLogic logic;
  ASSERT_TRUE(logic.scanForDevice());
  logic.requestStop();
  EXPECT_FALSE(logic.rebootIntoUpdateMode());
  EXPECT_EQ(count(index, Driver::Dfu::eRequest::eDetach), 1u);
  ASSERT_TRUE(logic.switchInterrupted());
  EXPECT_TRUE(logic.returnFromInterruptedSwitch());
  EXPECT_FALSE(logic.switchInterrupted());
  m_clock->advance(5s);
  const auto status = m_server->unitStatus(index);
  EXPECT_TRUE(status.plugged);
  EXPECT_FALSE(status.dfuMode);
}

} // namespace
} // namespace Kelo
