// The simulated controller's DFU 1.1 state machine, driven directly with virtual time.

#include "tools/vtr-device-sim/DfuStateMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace Kelo::DeviceSim {
namespace {

using namespace std::chrono_literals;
using Driver::Dfu::eRequest;
using Driver::Dfu::eState;
using Driver::Dfu::eStatus;
using eOutcome = DfuStateMachine::eOutcome;
using eAction = DfuStateMachine::eAction;
using eMode = DfuStateMachine::eMode;
using TimePoint = DfuStateMachine::TimePoint;

// An image sink that keeps the written bytes in memory and answers the check with a preset result.
// Tests can see what the machine wrote, how often it began an image and which size it checked.
class FakeSink : public IImageSink {
public:
  bool begin() override
  {
    // Each new image starts empty, and begun counts the starts.
    bytes.clear();
    ++begun;
    return true;
  }
  bool write(uint64_t offset, std::span<const uint8_t> data) override
  {
    // Grows the buffer to cover the write: a 4-byte block at offset 8 makes it at least 12 bytes,
    // with any gap zero-filled.
    if (bytes.size() < offset + data.size())
      bytes.resize(offset + data.size());
    std::copy(data.begin(), data.end(), bytes.begin() + static_cast<ptrdiff_t>(offset));
    return true;
  }
  tImageCheck check(uint64_t size) override
  {
    // Records the size the machine asks to check; 0 means that no check has run yet.
    checkedSize = size;
    return result;
  }
  std::vector<uint8_t> bytes;
  int begun = 0;
  uint64_t checkedSize = 0;
  // By default the check passes and names release 0x0187, the release a successful manifestation
  // reboots into.
  tImageCheck result{eStatus::eOk, 0x0187, {}, {}};
};

// One host request for Driven::run: the setup fields used here, plus the virtual time that passes
// before it.
struct Step {
  eRequest request;
  uint16_t wValue = 0;
  uint16_t wLength = 0;
  std::chrono::milliseconds after{0}; // time passed before the step
};

// A fixed start of virtual time, one hour after the clock's epoch, so results never depend on the
// wall clock.
const TimePoint kStart = TimePoint(std::chrono::hours(1));

// A state machine with its own FakeSink and a virtual clock. Tests move `now` by hand or through a
// Step's delay.
class Driven {
public:
  // The machine starts in DFU mode at release 0x0180 unless told otherwise. No check launcher is
  // passed here, and the tests below find the check already run at the poll that starts
  // manifestation.
  explicit Driven(tDfuSettings settings = {}, eMode mode = eMode::eDfu, uint16_t release = 0x0180)
      : machine(settings, sink, mode, release)
  {
  }
  DfuStateMachine::tReply run(const Step& step)
  {
    // Time advances before the request, so the machine sees the Step's delay.
    now += step.after;
    // A DNLOAD carries wLength bytes of 0x5A; every other request goes with no data.
    std::vector<uint8_t> data(step.request == eRequest::eDnload ? step.wLength : 0, 0x5A);
    return machine.request(step.request, step.wValue, step.wLength, data, now);
  }
  DfuStateMachine::tReply run(eRequest request, uint16_t wValue = 0, uint16_t wLength = 0)
  {
    return run(Step{request, wValue, wLength});
  }
  Driver::Dfu::tStatusRecord status()
  {
    // GETSTATUS with wLength 6, the size of the status record. A shorter reply copies only what
    // came back, and the size check fails.
    auto reply = run(eRequest::eGetStatus, 0, 6);
    Driver::Dfu::tStatusRecord record;
    EXPECT_EQ(reply.data.size(), sizeof record);
    std::memcpy(&record, reply.data.data(), std::min(reply.data.size(), sizeof record));
    return record;
  }
  // Declared before `machine`, so the sink exists when the machine's constructor receives it.
  FakeSink sink;
  DfuStateMachine machine;
  TimePoint now = kStart;
};

// A small device with 4-byte blocks, a 10 ms poll timeout and 100 ms of manifestation, so each
// block takes two polls 10 ms apart.
tDfuSettings settings(bool tolerant = false)
{
  tDfuSettings result;
  result.transferSize = 4;
  result.pollTimeoutMs = 10;
  result.manifestTimeMs = 100;
  result.manifestationTolerant = tolerant;
  return result;
}

// How to reach each state from the start of DFU mode (or run-time mode for the app states).
const std::map<eState, std::vector<Step>> kPrelude{
    {eState::eDfuIdle, {}},
    {eState::eDfuDnloadSync, {{eRequest::eDnload, 0, 4}}},
    {eState::eDfuDnbusy, {{eRequest::eDnload, 0, 4}, {eRequest::eGetStatus, 0, 6}}},
    {eState::eDfuDnloadIdle,
     {{eRequest::eDnload, 0, 4}, {eRequest::eGetStatus, 0, 6}, {eRequest::eGetStatus, 0, 6, 10ms}}},
    {eState::eDfuManifestSync,
     {{eRequest::eDnload, 0, 4},
      {eRequest::eGetStatus, 0, 6},
      {eRequest::eGetStatus, 0, 6, 10ms},
      {eRequest::eDnload, 1, 0}}},
    {eState::eDfuManifest,
     {{eRequest::eDnload, 0, 4},
      {eRequest::eGetStatus, 0, 6},
      {eRequest::eGetStatus, 0, 6, 10ms},
      {eRequest::eDnload, 1, 0},
      {eRequest::eGetStatus, 0, 6}}},
    {eState::eDfuError, {{eRequest::eUpload, 0, 4}}},
    {eState::eAppIdle, {}},
    {eState::eAppDetach, {{eRequest::eDetach, 1000, 0}}},
};

// One allowed transition: in state `from`, `request` with this wLength is acknowledged and leads
// to state `to`.
struct tAllowed {
  eState from;
  eRequest request;
  uint16_t wLength;
  eState to;
};

// Every request the standard allows, state by state (DFU 1.1 appendix A); anything else stalls,
// and in DFU mode moves to dfuERROR. Polls in the busy states are answered because the machine
// is not strict here.
const std::vector<tAllowed> kAllowed{
    {eState::eAppIdle, eRequest::eDetach, 0, eState::eAppDetach},
    {eState::eAppIdle, eRequest::eGetStatus, 6, eState::eAppIdle},
    {eState::eAppIdle, eRequest::eGetState, 1, eState::eAppIdle},
    {eState::eAppDetach, eRequest::eGetStatus, 6, eState::eAppDetach},
    {eState::eAppDetach, eRequest::eGetState, 1, eState::eAppDetach},
    {eState::eDfuIdle, eRequest::eDnload, 4, eState::eDfuDnloadSync},
    {eState::eDfuIdle, eRequest::eAbort, 0, eState::eDfuIdle},
    {eState::eDfuIdle, eRequest::eGetStatus, 6, eState::eDfuIdle},
    {eState::eDfuIdle, eRequest::eGetState, 1, eState::eDfuIdle},
    {eState::eDfuDnloadSync, eRequest::eGetStatus, 6, eState::eDfuDnbusy},
    {eState::eDfuDnloadSync, eRequest::eGetState, 1, eState::eDfuDnloadSync},
    {eState::eDfuDnbusy, eRequest::eGetStatus, 6, eState::eDfuDnbusy},
    {eState::eDfuDnbusy, eRequest::eGetState, 1, eState::eDfuDnbusy},
    {eState::eDfuDnloadIdle, eRequest::eDnload, 4, eState::eDfuDnloadSync},
    {eState::eDfuDnloadIdle, eRequest::eDnload, 0, eState::eDfuManifestSync},
    {eState::eDfuDnloadIdle, eRequest::eAbort, 0, eState::eDfuIdle},
    {eState::eDfuDnloadIdle, eRequest::eGetStatus, 6, eState::eDfuDnloadIdle},
    {eState::eDfuDnloadIdle, eRequest::eGetState, 1, eState::eDfuDnloadIdle},
    {eState::eDfuManifestSync, eRequest::eGetStatus, 6, eState::eDfuManifest},
    {eState::eDfuManifestSync, eRequest::eGetState, 1, eState::eDfuManifestSync},
    {eState::eDfuManifest, eRequest::eGetStatus, 6, eState::eDfuManifest},
    {eState::eDfuManifest, eRequest::eGetState, 1, eState::eDfuManifest},
    {eState::eDfuError, eRequest::eGetStatus, 6, eState::eDfuError},
    {eState::eDfuError, eRequest::eGetState, 1, eState::eDfuError},
    {eState::eDfuError, eRequest::eClrStatus, 0, eState::eDfuIdle},
};

// One request tried in every state, together with the wLength it is tried with.
struct tProbe {
  eRequest request;
  uint16_t wLength;
};

// DNLOAD is tried both with data and with wLength 0. Request number 7 matches no entry of
// kAllowed, so it must stall in every state.
const std::vector<tProbe> kProbes{{eRequest::eDetach, 0},   {eRequest::eDnload, 4},    {eRequest::eDnload, 0},
                                  {eRequest::eUpload, 4},   {eRequest::eGetStatus, 6}, {eRequest::eClrStatus, 0},
                                  {eRequest::eGetState, 1}, {eRequest::eAbort, 0},     {static_cast<eRequest>(7), 0}};

// Each state and probe pair gets a new machine, brought into the state by its prelude, so no probe
// sees what another probe did.
TEST(DfuStateMachine, EveryRequestInEveryStateFollowsTheStandard)
{
  for (const auto& [state, prelude] : kPrelude) {
    // In the run-time states a stall leaves the state unchanged; in DFU states it leads to
    // dfuERROR.
    const bool runTime = state == eState::eAppIdle || state == eState::eAppDetach;
    for (const tProbe& probe : kProbes) {
      Driven driven(settings(), runTime ? eMode::eRunTime : eMode::eDfu);
      for (const Step& step : prelude)
        driven.run(step);
      ASSERT_EQ(driven.machine.state(), state) << Driver::Dfu::stateName(state);

      // A copy of the binding: clang before 16 cannot capture structured bindings.
      const auto allowed = std::find_if(kAllowed.begin(), kAllowed.end(), [&, from = state](const tAllowed& entry) {
        // A probe is allowed only when state, request and wLength all match an entry.
        return entry.from == from && entry.request == probe.request && entry.wLength == probe.wLength;
      });
      // The block after the prelude's block 0 is block 1.
      const uint16_t wValue = probe.request == eRequest::eDnload && state == eState::eDfuDnloadIdle ? 1 : 0;
      const auto reply = driven.run(probe.request, wValue, probe.wLength);
      const std::string where = std::string(Driver::Dfu::stateName(state)) + " + " +
                                Driver::Dfu::requestName(probe.request) + " wLength " + std::to_string(probe.wLength);
      if (allowed != kAllowed.end()) {
        EXPECT_EQ(reply.outcome, eOutcome::eAck) << where;
        EXPECT_EQ(driven.machine.state(), allowed->to) << where;
      } else {
        EXPECT_EQ(reply.outcome, eOutcome::eStall) << where;
        EXPECT_EQ(driven.machine.state(), runTime ? state : eState::eDfuError) << where;
        // The status is checked only where the stall itself moved the machine into dfuERROR.
        if (!runTime && state != eState::eDfuError) {
          EXPECT_EQ(driven.machine.status(), eStatus::eErrStalledPkt) << where;
        }
      }
    }
  }
}

// After a DNLOAD, the first GETSTATUS moves dfuDNLOAD-SYNC to dfuDNBUSY and tells the host to wait
// the full 10 ms. bStatus 0 is OK, and GETSTATE returns the single state byte.
TEST(DfuStateMachine, StatusAndStateRepliesCarryTheStandardLayout)
{
  Driven driven(settings());
  driven.run(eRequest::eDnload, 0, 4);
  const auto busy = driven.status();
  EXPECT_EQ(busy.bStatus, 0);
  EXPECT_EQ(busy.bState, static_cast<uint8_t>(eState::eDfuDnbusy));
  EXPECT_EQ(busy.pollTimeout(), 10u);
  const auto state = driven.run(eRequest::eGetState, 0, 1);
  ASSERT_EQ(state.data.size(), 1u);
  EXPECT_EQ(state.data[0], static_cast<uint8_t>(eState::eDfuDnbusy));
}

TEST(DfuStateMachine, BusyStateEndsWhenThePollTimeoutHasPassed)
{
  Driven driven(settings());
  driven.run(eRequest::eDnload, 0, 4);
  driven.status();
  // The busy time starts at the first poll, at t. A poll at t+4 ms still finds it busy, reports
  // the remaining 10 − 4 = 6 ms and is marked early. At t+10 ms the state is dfuDNLOAD-IDLE.
  driven.now += 4ms;
  const auto early = driven.status();
  EXPECT_EQ(early.bState, static_cast<uint8_t>(eState::eDfuDnbusy));
  EXPECT_EQ(early.pollTimeout(), 6u);
  EXPECT_TRUE(driven.machine.lastPollEarly());
  driven.now += 6ms;
  EXPECT_EQ(driven.status().bState, static_cast<uint8_t>(eState::eDfuDnloadIdle));
  EXPECT_FALSE(driven.machine.lastPollEarly());
}

// With strict set, a poll 9 ms into the 10 ms wait gets no answer at all, for GETSTATE as well,
// instead of a busy status. At 10 ms the poll is answered normally.
TEST(DfuStateMachine, StrictDeviceDoesNotAnswerEarlyPolls)
{
  auto strict = settings();
  strict.strict = true;
  Driven driven(strict);
  driven.run(eRequest::eDnload, 0, 4);
  driven.status();
  driven.now += 9ms;
  EXPECT_EQ(driven.run(eRequest::eGetStatus, 0, 6).outcome, eOutcome::eNoAnswer);
  EXPECT_EQ(driven.run(eRequest::eGetState, 0, 1).outcome, eOutcome::eNoAnswer);
  driven.now += 1ms;
  EXPECT_EQ(driven.status().bState, static_cast<uint8_t>(eState::eDfuDnloadIdle));
}

// A poll timeout of 0 leaves no busy time, so the first GETSTATUS after the block already reports
// dfuDNLOAD-IDLE.
TEST(DfuStateMachine, ZeroPollTimeoutGoesStraightToDownloadIdle)
{
  auto quick = settings();
  quick.pollTimeoutMs = 0;
  Driven driven(quick);
  driven.run(eRequest::eDnload, 0, 4);
  EXPECT_EQ(driven.status().bState, static_cast<uint8_t>(eState::eDfuDnloadIdle));
}

// Downloads `blocks` blocks of 4 bytes numbered from `first`, polling each to dfuDNLOAD-IDLE.
void download(Driven& driven, uint32_t blocks, uint16_t first = 0)
{
  // Each block goes through four steps: a DNLOAD numbered first + block, a poll into dfuDNBUSY, a
  // 10 ms wait, then a poll into dfuDNLOAD-IDLE. The 10 ms matches the poll timeout of settings(),
  // so the helper fits only machines with that timeout.
  for (uint32_t block = 0; block < blocks; ++block) {
    ASSERT_EQ(driven.run(eRequest::eDnload, static_cast<uint16_t>(first + block), 4).outcome, eOutcome::eAck) << block;
    driven.status();
    driven.now += 10ms;
    ASSERT_EQ(driven.status().bState, static_cast<uint8_t>(eState::eDfuDnloadIdle)) << block;
  }
}

// Three 4-byte blocks make the 12 bytes the check is asked about.
TEST(DfuStateMachine, NonTolerantDeviceVerifiesManifestsAndRebootsWithTheFoundRelease)
{
  Driven driven(settings(false));
  download(driven, 3);
  // No image is valid before manifestation.
  EXPECT_FALSE(driven.machine.firmwareValid());
  // The zero-length DNLOAD numbered 3, after blocks 0 to 2, ends the download.
  driven.run(eRequest::eDnload, 3, 0);
  EXPECT_EQ(driven.run(eRequest::eGetState, 0, 1).data.at(0), static_cast<uint8_t>(eState::eDfuManifestSync));
  const auto manifest = driven.status();
  EXPECT_EQ(manifest.bStatus, 0);
  EXPECT_EQ(manifest.bState, static_cast<uint8_t>(eState::eDfuManifest));
  // The poll that starts manifestation reports manifestTimeMs, 100 ms, and has already run the
  // check.
  EXPECT_EQ(manifest.pollTimeout(), 100u);
  EXPECT_EQ(driven.sink.checkedSize, 12u);
  // No reboot is asked for until the manifestation time has passed.
  EXPECT_EQ(driven.machine.takeAction(), eAction::eNone);

  // Once 100 ms have passed, a non-tolerant device waits for a reset and asks for a reboot into
  // the release the check found, 0x0187 from the sink.
  driven.machine.advance(driven.now + 100ms);
  EXPECT_EQ(driven.machine.state(), eState::eDfuManifestWaitReset);
  EXPECT_EQ(driven.machine.takeAction(), eAction::eReboot);
  EXPECT_EQ(driven.machine.release(), 0x0187);
  // Rebooted into run-time mode, the device is back in appIDLE.
  driven.machine.enterMode(eMode::eRunTime);
  EXPECT_EQ(driven.machine.state(), eState::eAppIdle);
}

// A tolerant device: after the 100 ms, GETSTATE shows dfuMANIFEST-SYNC and the next GETSTATUS
// returns to dfuIDLE with no action. Only the bus reset triggers the reboot into the new release.
TEST(DfuStateMachine, TolerantDeviceReturnsToIdleAndRebootsOnReset)
{
  Driven driven(settings(true));
  download(driven, 2);
  driven.run(eRequest::eDnload, 2, 0);
  EXPECT_EQ(driven.status().bState, static_cast<uint8_t>(eState::eDfuManifest));
  driven.now += 100ms;
  EXPECT_EQ(driven.run(eRequest::eGetState, 0, 1).data.at(0), static_cast<uint8_t>(eState::eDfuManifestSync));
  EXPECT_EQ(driven.status().bState, static_cast<uint8_t>(eState::eDfuIdle));
  EXPECT_EQ(driven.machine.takeAction(), eAction::eNone);
  driven.machine.busReset(driven.now);
  EXPECT_EQ(driven.machine.takeAction(), eAction::eReboot);
  EXPECT_EQ(driven.machine.release(), 0x0187);
}

// The check runs where the launcher puts it; the answers never wait for it.
TEST(DfuStateMachine, ManifestationAnswersAtOnceWhileTheCheckRuns)
{
  // Each case pairs tolerance with the check's result; eErrVerify fails the image either way.
  struct tCase {
    bool tolerant;
    eStatus result;
    eState after; // once the check has ended and the manifestation time passed
  };
  const tCase cases[] = {
      {true, eStatus::eOk, eState::eDfuManifestSync},
      {false, eStatus::eOk, eState::eDfuManifestWaitReset},
      {true, eStatus::eErrVerify, eState::eDfuError},
      {false, eStatus::eErrVerify, eState::eDfuError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tolerant ? "tolerant" : "not tolerant") + ", status " + std::to_string(int(c.result)));
    FakeSink sink;
    sink.result = {c.result, 0x0187, "refused", {}};
    std::function<void()> held;
    DfuStateMachine machine(settings(c.tolerant), sink, eMode::eDfu, 0x0180,
                            [&](std::function<void()> job) { held = std::move(job); });
    TimePoint now = kStart;
    auto status = [&] {
      // Empty data, since GETSTATUS carries none.
      const auto reply = machine.request(eRequest::eGetStatus, 0, 6, {}, now);
      Driver::Dfu::tStatusRecord record;
      EXPECT_EQ(reply.data.size(), sizeof record);
      std::memcpy(&record, reply.data.data(), std::min(reply.data.size(), sizeof record));
      return record;
    };
    const std::vector<uint8_t> block(4, 0x5A);
    // Block 0, a poll into dfuDNBUSY, 10 ms, a poll into dfuDNLOAD-IDLE, then the zero-length
    // DNLOAD numbered 1 that starts manifestation.
    ASSERT_EQ(machine.request(eRequest::eDnload, 0, 4, block, now).outcome, eOutcome::eAck);
    status();
    now += 10ms;
    status();
    ASSERT_EQ(machine.request(eRequest::eDnload, 1, 0, {}, now).outcome, eOutcome::eAck);

    // Answered at once although the check has not run: dfuMANIFEST, status OK and the 100 ms
    // manifestation time.
    const auto first = status();
    EXPECT_EQ(first.bState, static_cast<uint8_t>(eState::eDfuManifest));
    EXPECT_EQ(first.bStatus, 0);
    EXPECT_EQ(first.pollTimeout(), 100u);
    ASSERT_TRUE(held) << "the check was launched";
    EXPECT_EQ(sink.checkedSize, 0u) << "and has not run yet";
    EXPECT_TRUE(machine.checkRunning());
    EXPECT_FALSE(machine.nextDeadline()) << "nothing is due before the check ends";

    // Past the manifestation time, the unit still manifests and asks for another poll.
    now += 150ms;
    const auto waiting = status();
    EXPECT_EQ(waiting.bState, static_cast<uint8_t>(eState::eDfuManifest));
    EXPECT_GT(waiting.pollTimeout(), 0u);

    // Running the held job ends the check. advance() then applies the result at the current time,
    // which is already past the manifestation time.
    held();
    EXPECT_FALSE(machine.checkRunning());
    machine.advance(now);
    // A tolerant device with a good image returns to dfuMANIFEST-SYNC, a non-tolerant one waits
    // for a reset, and a failed check goes to dfuERROR.
    EXPECT_EQ(machine.state(), c.after);
    EXPECT_EQ(machine.status(), c.result);
    const auto finished = machine.takeFinishedCheck();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->status, c.result);
    EXPECT_FALSE(machine.takeFinishedCheck()) << "reported once";
  }
}

TEST(DfuStateMachine, SlowCheckHoldsTheManifestationBackInSimulatorTime)
{
  auto slow = settings(true);
  // In simulated time the check takes 2000 ms, twenty times the 100 ms manifestation, and the
  // state follows the check instead of the manifestation time.
  slow.checkTimeMs = 2000;
  Driven driven(slow);
  download(driven, 1);
  driven.run(eRequest::eDnload, 1, 0);
  const auto first = driven.status();
  EXPECT_EQ(first.bState, static_cast<uint8_t>(eState::eDfuManifest));
  EXPECT_EQ(first.pollTimeout(), 2000u) << "the host is told to wait for the check";
  // 1 ms before the check ends the device still manifests. At 2000 ms the same poll goes on to
  // dfuIDLE, as for a tolerant device.
  driven.now += 1999ms;
  EXPECT_EQ(driven.status().bState, static_cast<uint8_t>(eState::eDfuManifest));
  driven.now += 1ms;
  EXPECT_EQ(driven.status().bState, static_cast<uint8_t>(eState::eDfuIdle)) << "manifested, then the poll ended it";
}

TEST(DfuStateMachine, ImageThatFailsTheCheckLeavesTheDeviceInDfuError)
{
  Driven driven(settings());
  // The failing result comes back in the poll that starts manifestation, and the device lands in
  // dfuERROR.
  driven.sink.result = {eStatus::eErrVerify, 0, "size differs", {}};
  download(driven, 2);
  driven.run(eRequest::eDnload, 2, 0);
  const auto status = driven.status();
  EXPECT_EQ(status.bStatus, static_cast<uint8_t>(eStatus::eErrVerify));
  EXPECT_EQ(status.bState, static_cast<uint8_t>(eState::eDfuError));
  // No firmware to run: a reset keeps it in DFU mode.
  driven.machine.busReset(driven.now);
  EXPECT_EQ(driven.machine.takeAction(), eAction::eNone);
  EXPECT_EQ(driven.machine.state(), eState::eDfuError);
  // After the reset the status names the missing firmware, errFIRMWARE, instead of the verify
  // error, and the release stays 0x0180.
  EXPECT_EQ(driven.machine.status(), eStatus::eErrFirmware);
  EXPECT_EQ(driven.machine.release(), 0x0180);
}

TEST(DfuStateMachine, ResetWithoutDownloadRunsTheInstalledFirmware)
{
  Driven driven(settings());
  // Nothing was downloaded, so the reset reboots into the release already installed, 0x0180.
  driven.machine.busReset(driven.now);
  EXPECT_EQ(driven.machine.takeAction(), eAction::eReboot);
  EXPECT_EQ(driven.machine.release(), 0x0180);
}

TEST(DfuStateMachine, BlockNumbersWrapAndMustFollowEachOther)
{
  auto small = settings();
  // One-byte blocks and no poll wait keep 65538 blocks quick. The cast turns block 65536 into 0
  // and 65537 into 1, so the next number due is 2.
  small.transferSize = 1;
  small.pollTimeoutMs = 0;
  Driven driven(small);
  // 65538 one-byte blocks: numbers 0 … 65535, then 0 and 1 again.
  for (uint32_t block = 0; block < 65538; ++block) {
    ASSERT_EQ(driven.run(eRequest::eDnload, static_cast<uint16_t>(block), 1).outcome, eOutcome::eAck) << block;
    ASSERT_EQ(driven.status().bState, static_cast<uint8_t>(eState::eDfuDnloadIdle)) << block;
  }
  // The counts go on past the wrap: with 1-byte blocks, blocks and bytes are both 65538.
  EXPECT_EQ(driven.machine.blocksReceived(), 65538u);
  EXPECT_EQ(driven.machine.bytesReceived(), 65538u);
  // Block 3 where 2 is due.
  EXPECT_EQ(driven.run(eRequest::eDnload, 3, 1).outcome, eOutcome::eStall);
  EXPECT_EQ(driven.machine.state(), eState::eDfuError);
  // errADDRESS is the status given for an out-of-order block.
  EXPECT_EQ(driven.machine.status(), eStatus::eErrAddress);
}

TEST(DfuStateMachine, BlockLongerThanTheTransferSizeIsRefused)
{
  Driven driven(settings());
  // wLength 5 exceeds the 4-byte transfer size. The request stalls, the machine enters dfuERROR,
  // and begin() on the sink is never called.
  EXPECT_EQ(driven.run(eRequest::eDnload, 0, 5).outcome, eOutcome::eStall);
  EXPECT_EQ(driven.machine.state(), eState::eDfuError);
  EXPECT_EQ(driven.sink.begun, 0);
}

TEST(DfuStateMachine, InjectedErrorAtBlockIsReportedByItsStatusPoll)
{
  auto faulty = settings();
  // errorAtBlock 2 is the third block. Blocks 0 and 1 go through, block 2 is acknowledged, and its
  // status poll carries the injected errPROG with dfuERROR.
  faulty.errorAtBlock = 2;
  faulty.errorStatus = eStatus::eErrProg;
  Driven driven(faulty);
  download(driven, 2);
  driven.run(eRequest::eDnload, 2, 4);
  const auto status = driven.status();
  EXPECT_EQ(status.bStatus, static_cast<uint8_t>(eStatus::eErrProg));
  EXPECT_EQ(status.bState, static_cast<uint8_t>(eState::eDfuError));
  // ABORT is not allowed in dfuERROR and stalls; only CLRSTATUS leads back to dfuIDLE.
  EXPECT_EQ(driven.run(eRequest::eAbort).outcome, eOutcome::eStall);
  EXPECT_EQ(driven.run(eRequest::eClrStatus).outcome, eOutcome::eAck);
  EXPECT_EQ(driven.machine.state(), eState::eDfuIdle);
}

TEST(DfuStateMachine, InjectedDisconnectLeavesTheBlockUnanswered)
{
  auto faulty = settings();
  // With disconnectAtBlock 1, block 0 goes through. Block 1 gets no answer, the machine asks to
  // disconnect, and that block is not counted.
  faulty.disconnectAtBlock = 1;
  Driven driven(faulty);
  download(driven, 1);
  EXPECT_EQ(driven.run(eRequest::eDnload, 1, 4).outcome, eOutcome::eNoAnswer);
  EXPECT_EQ(driven.machine.takeAction(), eAction::eDisconnect);
  EXPECT_EQ(driven.machine.blocksReceived(), 1u);
}

TEST(DfuStateMachine, RebootReleaseFaultOverridesTheImage)
{
  auto faulty = settings();
  // rebootRelease 0x0201 wins over the 0x0187 the sink's check names. With manifestTimeMs 0, the
  // reboot is due at the first poll after the zero-length DNLOAD.
  faulty.rebootRelease = 0x0201;
  faulty.manifestTimeMs = 0;
  Driven driven(faulty);
  download(driven, 1);
  driven.run(eRequest::eDnload, 1, 0);
  driven.status();
  EXPECT_EQ(driven.machine.takeAction(), eAction::eReboot);
  EXPECT_EQ(driven.machine.release(), 0x0201);
}

TEST(DfuStateMachine, DetachInRunTimeMode)
{
  {
    Driven driven(settings(), eMode::eRunTime);
    // wValue 1000 is wDetachTimeOut in milliseconds. Here the device asks at once to enter DFU
    // mode.
    EXPECT_EQ(driven.run(eRequest::eDetach, 1000).outcome, eOutcome::eAck);
    EXPECT_EQ(driven.machine.takeAction(), eAction::eEnterDfuMode);
  }
  {
    auto refused = settings();
    // detachRefused makes DETACH stall in appIDLE, which keeps its state and asks for no action.
    refused.detachRefused = true;
    Driven driven(refused, eMode::eRunTime);
    EXPECT_EQ(driven.run(eRequest::eDetach, 1000).outcome, eOutcome::eStall);
    EXPECT_EQ(driven.machine.state(), eState::eAppIdle);
    EXPECT_EQ(driven.machine.takeAction(), eAction::eNone);
  }
  {
    // Without bitWillDetach the device waits for the host's reset, at most wDetachTimeOut.
    auto waiting = settings();
    waiting.willDetach = false;
    Driven reset(waiting, eMode::eRunTime);
    reset.run(eRequest::eDetach, 1000);
    EXPECT_EQ(reset.machine.takeAction(), eAction::eNone);
    // A reset 999 ms after DETACH falls within the 1000 ms timeout and enters DFU mode. A reset at
    // 1000 ms comes too late, and the device stays in appIDLE.
    reset.machine.busReset(reset.now + 999ms);
    EXPECT_EQ(reset.machine.takeAction(), eAction::eEnterDfuMode);

    Driven late(waiting, eMode::eRunTime);
    late.run(eRequest::eDetach, 1000);
    late.machine.busReset(late.now + 1000ms);
    EXPECT_EQ(late.machine.takeAction(), eAction::eNone);
    EXPECT_EQ(late.machine.state(), eState::eAppIdle);
  }
}

} // namespace
} // namespace Kelo::DeviceSim
