#pragma once
// Runs an event timer manager's passes from a timer descriptor that the loop polls.

#include "facet/loop/EventTimerManager.h"
#include "facet/loop/LoopTimer.h"

namespace Kelo::Facet::DETAIL {

class EventTimerLoopBridge : public AbstractEventTimerManagerOsBridge {
public:
  explicit EventTimerLoopBridge(EventTimerManager& manager) : m_manager(manager) {}

  void start(int32_t periodMs) override
  {
    if (!m_timer.running())
      m_timer.startPeriodic(std::chrono::milliseconds(periodMs));
  }
  void stop() override
  {
    if (m_timer.running())
      m_timer.stop();
  }

  int handle() const { return m_timer.handle(); }
  bool running() const { return m_timer.running(); }
  int loopHandle() const override { return m_timer.running() ? m_timer.handle() : -1; }
  // Expirations the loop was too busy to see are dropped: one pass, like one timer message.
  void onLoopReady() override
  {
    if (m_timer.drain() > 0)
      m_manager.runPass();
  }

private:
  EventTimerManager& m_manager;
  LoopTimer m_timer;
};

} // namespace Kelo::Facet::DETAIL
