#include "tests/e2e/VirtualTimeTicks.h"

#include "tools/vtr-device-sim/SimulatorClock.h"

#include <chrono>

namespace Kelo::EndToEnd {

VirtualTimeTicks::VirtualTimeTicks(Facet::EventTimerManager& manager, DeviceSim::SimulatorClock& clock,
                                   std::function<void()> afterPass)
    : m_manager(manager), m_clock(clock), m_afterPass(std::move(afterPass))
{
  m_ready.signal();
}

void VirtualTimeTicks::start(int32_t periodMs)
{
  m_period = periodMs;
  m_running = true;
}

void VirtualTimeTicks::onLoopReady()
{
  // Time first, so the pass sees the units the simulator brought back meanwhile.
  m_clock.advance(std::chrono::milliseconds(m_period));
  if (m_running)
    m_manager.runPass();
  if (m_afterPass)
    m_afterPass();
}

} // namespace Kelo::EndToEnd
