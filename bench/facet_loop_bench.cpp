// The cost of posting work to the user-interface thread and of one event-timer pass.
#include "facet/Application.h"
#include "facet/EventTypes.h"
#include "facet/Init.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace Kelo::Facet;

namespace {
// From another thread: post a callable and wait until the loop has run it.
void BM_PostRoundTrip(benchmark::State& state)
{
  ::setenv("KELO_FACET_PLATFORM", "headless", 1);
  Init();
  Application application;
  std::thread ui([&] { application.run(); });
  std::atomic<uint64_t> done{0};
  uint64_t sent = 0;
  for (auto _ : state) {
    ++sent;
    application.post([&] { done.store(done.load() + 1, std::memory_order_release); });
    while (done.load(std::memory_order_acquire) != sent) {
    }
  }
  application.post([&] { application.quit(); });
  ui.join();
  Exit();
}
BENCHMARK(BM_PostRoundTrip)->UseRealTime();

// A batch of posts from another thread, then one wait: what a burst of worker updates costs.
void BM_PostBatchOf100(benchmark::State& state)
{
  ::setenv("KELO_FACET_PLATFORM", "headless", 1);
  Init();
  Application application;
  std::thread ui([&] { application.run(); });
  std::atomic<uint64_t> done{0};
  uint64_t sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      ++sent;
      application.post([&] { done.store(done.load() + 1, std::memory_order_release); });
    }
    while (done.load(std::memory_order_acquire) != sent) {
    }
  }
  state.SetItemsProcessed(int64_t(sent));
  application.post([&] { application.quit(); });
  ui.join();
  Exit();
}
BENCHMARK(BM_PostBatchOf100)->UseRealTime();

struct QuietTarget : EventTarget {
  bool onEvent(uint32_t, void*, void*) override { return true; }
};

struct NoBridge : AbstractEventTimerManagerOsBridge {
  void start(int32_t) override {}
  void stop() override {}
};

// One pass over ten entries whose targets do nothing with the tick.
void BM_EventTimerPassTenEntries(benchmark::State& state)
{
  EventTimerManager manager(std::make_unique<NoBridge>());
  QuietTarget targets[10];
  EventTimerEntry* entries[10];
  for (int i = 0; i < 10; ++i)
    manager.addEventTimer(&targets[i], entries[i], 40 * (i % 3 + 1), i % 4);
  for (auto _ : state)
    manager.runPass();
  for (int i = 0; i < 10; ++i)
    manager.removeEventTimer(&targets[i], entries[i]);
}
BENCHMARK(BM_EventTimerPassTenEntries);
} // namespace

BENCHMARK_MAIN();
