// The cost of posting work to the user-interface thread and of one event-timer pass.
#include "facet/Init.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace Kelo::Facet;

namespace {
// An application whose loop runs on its own thread, standing in for the user-interface thread.
class RunningApplication {
public:
  RunningApplication()
  {
    ::setenv("KELO_FACET_PLATFORM", "headless", 1);
    Init();
    m_application = std::make_unique<Application>();
    m_loop = std::thread([this] { m_application->run(); });
  }
  ~RunningApplication()
  {
    m_application->post([this] { m_application->quit(); });
    m_loop.join();
    m_application.reset();
    Exit();
  }
  // Posts `count` callables and waits until the loop has run them all.
  void postAndWait(int count)
  {
    for (int i = 0; i < count; ++i) {
      ++m_sent;
      m_application->post([this] { m_done.store(m_done.load() + 1, std::memory_order_release); });
    }
    while (m_done.load(std::memory_order_acquire) != m_sent) {
    }
  }
  uint64_t sent() const { return m_sent; }

private:
  std::unique_ptr<Application> m_application;
  std::thread m_loop;
  std::atomic<uint64_t> m_done{0};
  uint64_t m_sent = 0;
};

// From another thread: post a callable and wait until the loop has run it.
void BM_PostRoundTrip(benchmark::State& state)
{
  RunningApplication running;
  for (auto _ : state)
    running.postAndWait(1);
}
BENCHMARK(BM_PostRoundTrip)->UseRealTime();

// A batch of posts from another thread, then one wait: what a burst of worker updates costs.
void BM_PostBatchOf100(benchmark::State& state)
{
  RunningApplication running;
  for (auto _ : state)
    running.postAndWait(100);
  state.SetItemsProcessed(int64_t(running.sent()));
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
