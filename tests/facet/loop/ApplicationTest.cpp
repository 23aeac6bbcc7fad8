// The loop, posting, one-shot timers, quitting and the event sources, on whichever platform
// KELO_FACET_PLATFORM selects (headless by default here; x11 under Xvfb in the x11 run).
#include "facet/loop/Application.h"
#include "facet/Init.h"
#include "facet/Platform.h"
#include "facet/loop/AsyncEventTargetRegistry.h"
#include "facet/loop/EventTypes.h"
#include "orbis/EventSources.h"
#include "orbis/VirtualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <unistd.h>

using namespace Kelo::Facet;
using namespace std::chrono_literals;

namespace {
class ApplicationTest : public testing::Test {
protected:
  void SetUp() override
  {
    ::setenv("KELO_FACET_PLATFORM", platformName(), 0);
    ASSERT_TRUE(Init());
    m_application = std::make_unique<Application>();
    ASSERT_TRUE(m_application->init());
  }
  void TearDown() override
  {
    // The application is shut down and destroyed before Exit, the reverse of the order in SetUp.
    if (m_application)
      m_application->shutdown(true);
    m_application.reset();
    Exit();
  }
  static const char* platformName()
  {
    const char* chosen = std::getenv("KELO_FACET_PLATFORM");
    return chosen ? chosen : "headless";
  }
  // Ends the loop after a delay, so no test can hang.
  void quitAfter(std::chrono::milliseconds delay)
  {
    IApplication::TimerId id;
    // The delay is converted to microseconds for startTimer; the timer id is not kept, since this
    // timer is never stopped.
    m_application->startTimer(id, std::chrono::microseconds(delay).count(), [this] { m_application->quit(); });
  }

  std::unique_ptr<Application> m_application;
};

// Records each event's type and the thread it arrived on, and handles every event.
struct Recorder : EventTarget {
  std::vector<uint32_t> types;
  std::vector<std::thread::id> threads;
  bool onEvent(uint32_t type, void*, void*) override
  {
    types.push_back(type);
    threads.push_back(std::this_thread::get_id());
    return true;
  }
};
} // namespace

TEST_F(ApplicationTest, CallablesPostedFromAWorkerRunInOrderInOneBatch)
{
  std::vector<std::string> order;
  std::atomic<bool> uiBusy{false}, workerDone{false};
  const auto uiThread = std::this_thread::get_id();
  bool allOnUiThread = true;

  // Keep the user-interface thread busy while the worker posts ten callables.
  m_application->post([&] {
    uiBusy = true;
    while (!workerDone)
      std::this_thread::sleep_for(1ms);
  });
  std::thread worker([&] {
    while (!uiBusy)
      std::this_thread::sleep_for(1ms);
    for (int i = 0; i < 10; ++i) {
      m_application->post([&, i] {
        allOnUiThread = allOnUiThread && std::this_thread::get_id() == uiThread;
        order.push_back(std::to_string(i));
        // Work posted from a batch runs in the next batch, after the rest of this one.
        if (i == 0)
          m_application->post([&] {
            order.push_back("next");
            m_application->quit();
          });
      });
    }
    workerDone = true;
  });
  // A guard: if the expected quit never comes, the loop still ends after 5 s.
  quitAfter(5s);
  m_application->run();
  worker.join();
  EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "next"}));
  EXPECT_TRUE(allOnUiThread);
}

TEST_F(ApplicationTest, OneShotTimersFireOnceAndCanBeStopped)
{
  int fired = 0, stopped = 0;
  IApplication::TimerId first = 99, second = 99, third = 99;
  // Ids are given out in order 0, 1 and 2. The second timer is stopped before the loop runs, so it
  // never fires, and the third quits after 20 ms.
  m_application->startTimer(first, 1500, [&] { ++fired; });
  m_application->startTimer(second, 1500, [&] { ++stopped; });
  m_application->stopTimer(second);
  m_application->stopTimer(12345); // unknown ids change nothing
  m_application->startTimer(third, 20000, [&] { m_application->quit(); });
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(third, 2u);
  quitAfter(5s);
  m_application->run();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(stopped, 0);

  IApplication::TimerId later = 0;
  m_application->startTimer(later, 0, [] {});
  // Ids 0 to 2 went to the timers above and 3 to the timer of quitAfter, so the next id is 4 even
  // though all of them have ended or been stopped.
  EXPECT_EQ(later, 4u) << "ids never repeat";
}

TEST_F(ApplicationTest, TimerGranularityChangesOnlyWithoutEventTimers)
{
  m_application->setTimerGranularity(0);
  // After setting 0, the reported granularity is 40.
  EXPECT_EQ(m_application->getTimerGranularity(), 40);
  Recorder window;
  EventTimerEntry* entry = nullptr;
  m_application->eventTimers().addEventTimer(&window, entry, 0, -10);
  // With an event timer registered the change is ignored; after the timer is removed, it takes
  // effect.
  m_application->setTimerGranularity(20);
  EXPECT_EQ(m_application->getTimerGranularity(), 40);
  m_application->eventTimers().removeEventTimer(&window, entry);
  m_application->setTimerGranularity(20);
  EXPECT_EQ(m_application->getTimerGranularity(), 20);
}

namespace {
class RefusingApplication : public Application {
public:
  bool allow = false;
  int queries = 0;
  // Answers every QueryQuit with the current allow flag and counts the queries; all other events
  // go to Application.
  bool onEvent(uint32_t type, void* data, void* source) override
  {
    if (type == EventType::QueryQuit) {
      ++queries;
      static_cast<tQueryQuitData*>(data)->allow = allow;
      return true;
    }
    return Application::onEvent(type, data, source);
  }
};
} // namespace

TEST_F(ApplicationTest, ARefusedQueryQuitKeepsTheLoopRunning)
{
  RefusingApplication application;
  bool ranAfterRefusal = false;
  tCommandData quitCommand{QuitCommand};
  // The quit command leads to a refused QueryQuit, so the loop keeps running and the next callable
  // still runs.
  application.post([&] { EXPECT_TRUE(application.sendEvent(EventType::Command, &quitCommand, nullptr)); });
  application.post([&] {
    ranAfterRefusal = true;
    EXPECT_FALSE(application.quitRequested());
    application.allow = true;
    application.sendEvent(EventType::Command, &quitCommand, nullptr);
  });
  IApplication::TimerId guard;
  // Guard against a hang: 5 s in microseconds.
  application.startTimer(guard, 5'000'000, [&] { application.quit(); });
  application.run();
  EXPECT_TRUE(ranAfterRefusal);
  EXPECT_EQ(application.queries, 2);
}

TEST_F(ApplicationTest, QuitAsksFirstAndARefusalKeepsTheLoopRunning)
{
  RefusingApplication application;
  bool ranAfterRefusal = false;
  application.post([&] { application.quit(); });
  // The nested post puts the second attempt in a later batch than the refused quit.
  application.post([&] {
    application.post([&] {
      ranAfterRefusal = true;
      EXPECT_FALSE(application.quitRequested());
      application.allow = true;
      application.quit();
    });
  });
  application.run();
  EXPECT_TRUE(ranAfterRefusal);
  EXPECT_EQ(application.queries, 2);
}

TEST_F(ApplicationTest, EventTimersTickThroughTheLoop)
{
  struct Window : EventTarget {
    Application* application;
    int ticks = 0;
    bool onEvent(uint32_t type, void*, void* source) override
    {
      // The loop ends only after the third tick, so the test shows ticks keep coming, not just
      // one.
      if (type == EventType::TimerTick && reinterpret_cast<intptr_t>(source) == 40 && ++ticks == 3)
        application->quit();
      return true;
    }
  } window;
  window.application = m_application.get();
  EventTimerEntry* entry = nullptr;
  m_application->eventTimers().addEventTimer(&window, entry, 0, -10);
  quitAfter(5s);
  m_application->run();
  EXPECT_EQ(window.ticks, 3);
  m_application->eventTimers().removeEventTimer(&window, entry);
}

TEST_F(ApplicationTest, TicksKeepComingWhilePostedWorkFloods)
{
  // Virtual time and a bridge that never fires: ticks can only come from the loop's catch-up.
  Kelo::Orbis::VirtualClock clock(Kelo::Orbis::VirtualClock::eAdvance::eManual);
  Kelo::Orbis::ScopedClock scope(clock);
  struct SilentBridge : AbstractEventTimerManagerOsBridge {
    void start(int32_t) override {}
    void stop() override {}
  };
  m_application->eventTimers().setBridge(std::make_unique<SilentBridge>());
  m_application->eventTimers().runPass(); // last run := now (virtual)

  struct Window : EventTarget {
    std::vector<std::chrono::steady_clock::time_point> ticks;
    bool onEvent(uint32_t type, void*, void*) override
    {
      if (type == EventType::TimerTick)
        ticks.push_back(Kelo::Orbis::Clock::now());
      return true;
    }
  } window;
  EventTimerEntry* entry = nullptr;
  m_application->eventTimers().addEventTimer(&window, entry, 0, -10);

  const auto start = Kelo::Orbis::Clock::now();
  std::function<void()> work = [&] {
    // Time moves only here, 1 ms per piece, so the work is reposted until one virtual second has
    // passed: about 1000 pieces.
    clock.advance(1ms); // each piece of work takes a millisecond
    if (Kelo::Orbis::Clock::now() - start < 1s)
      m_application->post(work);
    else
      m_application->quit();
  };
  m_application->post(work);
  m_application->run();

  ASSERT_GE(window.ticks.size(), 11u);
  auto previous = start;
  for (const auto& tick : window.ticks) {
    // Every gap between ticks, in virtual time from the start, must stay within 81 ms. That shows
    // the loop's catch-up runs between pieces of the flood, not only after it.
    EXPECT_LE(tick - previous, 81ms);
    previous = tick;
  }
  m_application->eventTimers().removeEventTimer(&window, entry);
}

TEST_F(ApplicationTest, AsyncEventsAndOrbisSourcesAreServedOnTheLoopThread)
{
  AsyncEventTargetRegistry* registry = AsyncEventTargetRegistry::instance();
  ASSERT_NE(registry, nullptr);
  Recorder target, removed;
  const uint32_t id = registry->addTarget(&target);
  const uint32_t gone = registry->addTarget(&removed);
  // The removed target's id is still posted to, and it must receive nothing.
  registry->removeTarget(gone);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  int sourceCalls = 0;
  // The callback reads the byte so the pipe stops being readable, then ends the loop.
  const int source = Kelo::Orbis::addEventSource(fds[0], "test", [&] {
    char byte;
    EXPECT_EQ(::read(fds[0], &byte, 1), 1);
    ++sourceCalls;
    m_application->quit();
  });

  std::thread worker([&] {
    registry->postEvent(id, 4242);
    registry->postEvent(gone, 4243);
    registry->postEvent(id, 4244);
    EXPECT_EQ(::write(fds[1], "x", 1), 1);
  });
  // Everything is posted and written before run, so it all waits in the queue or pipe until the
  // loop serves it on this thread.
  worker.join();
  quitAfter(5s);
  m_application->run();
  Kelo::Orbis::removeEventSource(source);
  ::close(fds[0]);
  ::close(fds[1]);

  EXPECT_EQ(target.types, (std::vector<uint32_t>{4242, 4244}));
  for (const auto& thread : target.threads)
    EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_TRUE(removed.types.empty());
  EXPECT_EQ(sourceCalls, 1);
  registry->removeTarget(id);
}

TEST_F(ApplicationTest, AnIdleLoopSleeps)
{
  timespec before{}, after{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  quitAfter(300ms);
  m_application->run();
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  const double cpuSeconds = double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
  // A loop that polled without sleeping would use the whole 0.3 s.
  EXPECT_LT(cpuSeconds, 0.1);
}

TEST_F(ApplicationTest, ScreenListComesFromThePlatform)
{
  ASSERT_FALSE(m_application->screens().empty());
  const Screen& first = m_application->screens().front();
  EXPECT_TRUE(first.valid);
  EXPECT_FALSE(first.monitor.isEmpty());
  EXPECT_TRUE(m_application->screenAt(first.monitor.left, first.monitor.top).valid);
  // A point far outside every monitor yields an invalid screen.
  EXPECT_FALSE(m_application->screenAt(-100000, -100000).valid);
}
