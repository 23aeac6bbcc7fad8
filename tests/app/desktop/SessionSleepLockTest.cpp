// The update session holds the machine awake from the transfer's start to its end, however it
// ends: one lock per session, asked of a stand-in logind, and given back after a success, a
// failure and a stop.
#include "LogindMock.h"
#include "app/Payload.h"
#include "app/UpdateSession.h"
#include "tests/app/SessionRun.h"
#include "tests/support/SimFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace Kelo {
namespace {

using namespace std::chrono_literals;
using Event = tUpdateSessionEvent;
using Testing::tInhibitor;

class SessionSleepLockTest : public TestSupport::VirtualTimeSimFixture {
protected:
  // The mock must set the system bus address before any session exists, so it starts after the
  // fixture and before the image is built.
  void SetUp() override
  {
    VirtualTimeSimFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(m_logind.start()) << m_logind.error();
    // The image is built once and handed to every case's session through the payload source.
    m_image = TestSupport::makeExt4Image(m_folder.path(), "1.8.7", 2048);
    ASSERT_FALSE(m_image.empty());
  }

  Testing::LogindMock m_logind;
  std::vector<uint8_t> m_image;
};

TEST_F(SessionSleepLockTest, OneLockFromTheTransferToTheEndHoweverItEnds)
{
  struct tCase {
    const char* name;
    std::function<void(DeviceSim::UnitConfig&)> configure;
    bool stopAtFirstProgress;
    Event::eOutcome outcome;
  };
  const tCase cases[] = {
      {"success", [](auto&) {}, false, Event::eUpdated},
      {"failure", [](auto& c) { c.dfu.errorAtBlock = 300; }, false, Event::eTransferFailed},
      {"stop", [](auto&) {}, true, Event::eStopped},
  };
  // The mock's log persists across cases, so calls is a running total: after the third case, three
  // Inhibit calls are expected.
  int serial = 0;
  int calls = 0;
  for (const tCase& row : cases) {
    SCOPED_TRACE(row.name);
    DeviceSim::UnitConfig config = unit("", 0x0180, true);
    // Each case gets a distinct serial, such as VTR61-1000 and then VTR61-1001, which also appears
    // in the expected reason.
    config.serial = "VTR61-100" + std::to_string(serial++);
    config.dfu.pollTimeoutMs = 0;
    // Only the failure case changes the unit, setting the DFU error block that leads to
    // eTransferFailed.
    row.configure(config);
    const size_t index = plug(config);
    VTRUpdaterUpgradeLogic logic;
    logic.setPreferredSerialNumber(config.serial);
    logic.setPayloadSource([this]() -> std::optional<tPayload> {
      return tPayload{m_image.data(), uint32_t(m_image.size())};
    });
    ASSERT_TRUE(logic.scanForDevice());
    UpdateSession session(logic);
    session.setProgramName("vtr-flash");
    ASSERT_TRUE(session.start(IUpdateSession::eStart::eSwitch));
    std::vector<tInhibitor> heldDuringTransfer;
    const std::vector<Event> events = TestSupport::runSessionToEnd(session, [&](const Event& event) {
      // The locks are sampled at the first progress event that finds the list still empty, and the
      // stop case asks for its stop at that point.
      if (event.kind == Event::eProgress && heldDuringTransfer.empty()) {
        heldDuringTransfer = m_logind.locks();
        if (row.stopAtFirstProgress)
          session.requestStop();
      }
    });
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().outcome, row.outcome);
    EXPECT_EQ(m_logind.inhibitCalls(), ++calls);
    EXPECT_EQ(heldDuringTransfer,
              (std::vector<tInhibitor>{{"sleep:shutdown:handle-lid-switch", "vtr-flash",
                                        "Updating the firmware of Vantor 61 " + config.serial, "block"}}));
    // logind notices the closed lock on its own time, so the check waits until none are listed.
    EXPECT_TRUE(m_logind.locksOnceThereAre(0).empty()) << "the lock was given back";
    // The unit plugged for this case is removed before the next case plugs its own.
    m_server->pullUnit(index);
  }
}

} // namespace
} // namespace Kelo
