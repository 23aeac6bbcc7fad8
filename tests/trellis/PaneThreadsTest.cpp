// What other threads may do: post calls to the pane, request repaints, and emit signals. Run
// under the thread sanitizer preset as well.
#include "tests/trellis/WidgetTestSupport.h"

#include "trellis/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Kelo::Trellis;
using namespace Kelo::Trellis::Test;
using Kelo::Facet::Rect;

namespace {

TEST(PostedCalls, RunInOrderAtTheNextTick)
{
  Pane pane;
  std::vector<int> ran;
  pane.post([&] { ran.push_back(1); });
  pane.post([&] {
    ran.push_back(2);
    // Posted while running: waits for the next tick.
    pane.post([&] { ran.push_back(3); });
  });
  EXPECT_TRUE(ran.empty());
  pane.timerTick();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  pane.timerTick();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(PostedCalls, FromOtherThreadsWhileTheInterfaceThreadTicks)
{
  Pane pane;
  constexpr int kThreads = 4;
  constexpr int kCallsPerThread = 500;
  std::vector<int> lastSeen(kThreads, -1);
  bool inOrder = true;
  std::atomic<int> finished{0};
  std::vector<std::thread> posters;
  posters.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kCallsPerThread; ++i)
        pane.post([&, t, i] {
          inOrder = inOrder && lastSeen[size_t(t)] == i - 1;
          lastSeen[size_t(t)] = i;
        });
      ++finished;
    });
  }
  while (finished.load() < kThreads)
    pane.timerTick();
  for (std::thread& poster : posters)
    poster.join();
  pane.timerTick();
  EXPECT_TRUE(inOrder);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(lastSeen[size_t(t)], kCallsPerThread - 1);
}

TEST(RepaintRequests, FromAnotherThreadReachTheUpdatePass)
{
  Pane pane;
  pane.setSize(100, 100);
  auto root = std::make_shared<ProbeWidget>();
  pane.setRootWidget(root, InternedName("root"));
  auto a = addProbe(*root, "a", nullptr, {10, 10, 30, 30});
  pane.update();
  std::atomic<bool> stop{false};
  std::atomic<int> requests{0};
  std::thread requester([&] {
    while (!stop.load()) {
      a->requestRepaint(0x2);
      ++requests;
    }
  });
  while (requests.load() == 0)
    std::this_thread::yield();
  // A request made before the pass starts is collected by it.
  EXPECT_EQ(pane.update().bounds(), (Rect{10, 10, 30, 30}));
  for (int round = 0; round < 500; ++round)
    pane.update();
  stop = true;
  requester.join();
  // Whatever was left is collected by the next pass, and then nothing is.
  pane.update();
  EXPECT_TRUE(pane.update().isEmpty());
}

TEST(Signals, SlotsRunInConnectionOrderAndMayDisconnect)
{
  Signal<int> signal;
  std::vector<std::string> calls;
  SignalConnection second;
  signal.connect([&](int value) { calls.push_back("first" + std::to_string(value)); });
  second = signal.connect([&](int value) {
    calls.push_back("second" + std::to_string(value));
    second.disconnect();
  });
  signal.connect([&](int value) {
    calls.push_back("third" + std::to_string(value));
    // Connected while emitting: not called by this emission.
    signal.connect([&](int later) { calls.push_back("late" + std::to_string(later)); });
  });
  signal(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first1", "second1", "third1"}));
  calls.clear();
  signal(2);
  EXPECT_EQ(calls.front(), "first2");
  EXPECT_EQ(calls[1], "third2");
  EXPECT_EQ(calls[2], "late2");
}

TEST(Signals, EmittedFromSeveralThreads)
{
  Signal<> signal;
  std::atomic<int> count{0};
  signal.connect([&] { ++count; });
  std::vector<std::thread> emitters;
  emitters.reserve(4);
  for (int t = 0; t < 4; ++t)
    emitters.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        signal();
    });
  // Connecting while others emit is safe too.
  const SignalConnection extra = signal.connect([&] {});
  for (std::thread& emitter : emitters)
    emitter.join();
  EXPECT_EQ(count.load(), 800);
}

} // namespace
