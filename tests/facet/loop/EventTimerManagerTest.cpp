/*
 * Tests the event timer manager through a bridge that logs its start and stop calls and through
 * targets that log each tick, all into one shared string list. Each test can then check the order
 * of bridge calls and ticks in a single vector. Passes are driven by calling runPass or catchUp
 * directly, with no real timer. Removal, period changes and destruction are checked through that
 * log and through empty().
 */
#include "facet/loop/EventTimerManager.h"
#include "facet/loop/EventTypes.h"

#include "orbis/VirtualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Kelo::Facet;
using namespace std::chrono_literals;

namespace {
// Logs each start together with the period it is given, and each stop, into the list shared with
// the tickers.
struct RecordingBridge : AbstractEventTimerManagerOsBridge {
  std::vector<std::string>* log;
  explicit RecordingBridge(std::vector<std::string>* l) : log(l) {}
  void start(int32_t period) override { log->push_back("start " + std::to_string(period)); }
  void stop() override { log->push_back("stop"); }
};

struct Ticker : EventTarget {
  std::string name;
  std::vector<std::string>* log;
  std::function<void(tTimerTickData&)> onTick;
  Ticker(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
  // Returns false for any event but a timer tick. For a tick it logs its name, the tick's interval
  // and the source pointer read as an integer, then runs onTick if one is set, so a test can act
  // from inside its own tick.
  bool onEvent(uint32_t type, void* data, void* source) override
  {
    if (type != EventType::TimerTick)
      return false;
    auto& tick = *static_cast<tTimerTickData*>(data);
    log->push_back(name + " " + std::to_string(tick.interval) + " " +
                   std::to_string(reinterpret_cast<intptr_t>(source)));
    if (onTick)
      onTick(tick);
    return true;
  }
};
} // namespace

TEST(EventTimerManager, IntervalsRoundToTheNearestMultipleOfThePeriod)
{
  // Each pair is a requested interval and the expected result for period 40. 61 is 1.525 periods
  // and becomes 80, while 59 and exactly 60 (1.5 periods) stay at 40. 0 and a negative request
  // still get one full period.
  const std::pair<int32_t, int32_t> cases[] = {{0, 40}, {40, 40}, {59, 40}, {60, 40}, {61, 80}, {100, 80}, {-5, 40}};
  for (const auto& [requested, expected] : cases)
    EXPECT_EQ(EventTimerManager::roundInterval(requested, 40), expected) << requested;
}

TEST(EventTimerManager, PriorityOrderAndIntervals)
{
  std::vector<std::string> log;
  EventTimerManager manager(std::make_unique<RecordingBridge>(&log));
  // Constructing the manager makes it the instance that current() returns.
  EXPECT_EQ(EventTimerManager::current(), &manager);
  Ticker first("first", &log), second("second", &log), third("third", &log);
  EventTimerEntry *a = nullptr, *b = nullptr, *c = nullptr;
  manager.addEventTimer(&first, a, 0, 0);
  // The last argument orders entries within a pass: second, at -10, runs after the entries at 0.
  manager.addEventTimer(&second, b, 0, -10);
  manager.addEventTimer(&third, c, 100, 0);
  ASSERT_EQ(log, std::vector<std::string>{"start 40"}) << "only the first entry starts the bridge";
  log.clear();

  // The first pass fires only the 40 entries. Third, whose 100 rounds to 80, waits for the second
  // pass, where it runs before second because of its higher order value.
  manager.runPass();
  EXPECT_EQ(log, (std::vector<std::string>{"first 40 40", "second 40 40"}));
  log.clear();
  manager.runPass();
  EXPECT_EQ(log, (std::vector<std::string>{"first 40 40", "third 80 40", "second 40 40"}));
}

TEST(EventTimerManager, RemovalDuringItsOwnTickFreesAfterTheTickAndStopsTheBridge)
{
  std::vector<std::string> log;
  EventTimerManager manager(std::make_unique<RecordingBridge>(&log));
  Ticker ticker("t", &log);
  EventTimerEntry* entry = nullptr;
  manager.addEventTimer(&ticker, entry, 0, -10);
  // The target removes its own entry during its tick. While the entry is busy it is only marked,
  // so the manager is still not empty until the pass ends.
  ticker.onTick = [&](tTimerTickData& tick) {
    EXPECT_EQ(tick.entry, entry);
    manager.removeEventTimer(&ticker, tick.entry);
    EXPECT_TRUE(tick.entry->removed) << "a busy entry is only marked";
    EXPECT_FALSE(manager.empty());
  };
  manager.runPass();
  EXPECT_TRUE(manager.empty());
  // The pass frees the marked entry once the tick returns, which leaves the manager empty, so the
  // bridge is stopped.
  EXPECT_EQ(log, (std::vector<std::string>{"start 40", "t 40 40", "stop"}));

  // The bridge starts again for the next entry.
  log.clear();
  ticker.onTick = nullptr;
  manager.addEventTimer(&ticker, entry, 40, 0);
  manager.runPass();
  EXPECT_EQ(log, (std::vector<std::string>{"start 40", "t 40 40"}));
}

TEST(EventTimerManager, RemovalRefusesForeignAndNullEntries)
{
  std::vector<std::string> log;
  EventTimerManager manager(std::make_unique<RecordingBridge>(&log));
  Ticker owner("owner", &log), other("other", &log);
  EventTimerEntry* entry = nullptr;
  manager.addEventTimer(&owner, entry, 0, 0);
  // Neither a target that does not own the entry nor a null entry removes anything.
  manager.removeEventTimer(&other, entry);
  manager.removeEventTimer(&owner, nullptr);
  EXPECT_FALSE(manager.empty());
  manager.removeEventTimer(&owner, entry);
  EXPECT_TRUE(manager.empty());
}

TEST(EventTimerManager, PeriodChangesOnlyWhileEmpty)
{
  std::vector<std::string> log;
  EventTimerManager manager(std::make_unique<RecordingBridge>(&log));
  // 20 is accepted while no entry exists and 0 is refused. Once an entry exists even 40 is
  // refused, and the period stays 20.
  EXPECT_TRUE(manager.setPeriod(20));
  EXPECT_FALSE(manager.setPeriod(0));
  Ticker ticker("t", &log);
  EventTimerEntry* entry = nullptr;
  manager.addEventTimer(&ticker, entry, 0, 0);
  EXPECT_FALSE(manager.setPeriod(40));
  EXPECT_EQ(manager.period(), 20);
}

TEST(EventTimerManager, CatchUpRunsOnlyAfterTwoPeriods)
{
  Kelo::Orbis::VirtualClock clock(Kelo::Orbis::VirtualClock::eAdvance::eManual);
  Kelo::Orbis::ScopedClock scope(clock);
  std::vector<std::string> log;
  EventTimerManager manager(std::make_unique<RecordingBridge>(&log));
  Ticker ticker("t", &log);
  EventTimerEntry* entry = nullptr;
  manager.addEventTimer(&ticker, entry, 0, 0);
  log.clear();
  // Being exactly two periods behind (80 of 40) runs nothing. One more millisecond runs a pass,
  // and a second catchUp right after finds nothing late because that pass recorded its run time.
  clock.advance(80ms);
  manager.catchUp();
  EXPECT_TRUE(log.empty()) << "exactly twice the period is not late yet";
  clock.advance(1ms);
  manager.catchUp();
  EXPECT_EQ(log, std::vector<std::string>{"t 40 40"});
  manager.catchUp();
  EXPECT_EQ(log.size(), 1u) << "the pass reset the last run";
}

TEST(EventTimerManager, DestructionFreesEntriesWithoutTellingTargets)
{
  std::vector<std::string> log;
  {
    EventTimerManager manager(std::make_unique<RecordingBridge>(&log));
    // The ticker is declared after the manager, so it is destroyed first. The manager's destructor
    // must therefore free the entry without calling its target, and the log shows only the bridge
    // stop.
    Ticker ticker("t", &log);
    EventTimerEntry* entry = nullptr;
    manager.addEventTimer(&ticker, entry, 0, 0);
    log.clear();
  }
  EXPECT_EQ(log, std::vector<std::string>{"stop"});
  EXPECT_EQ(EventTimerManager::current(), nullptr);
}
