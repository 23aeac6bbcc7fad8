#pragma once
// Window ticks in virtual time. The application loop finds this bridge always ready; each time
// the loop runs it, the virtual clock moves one period on and the manager runs its pass. So the
// loop itself delivers every tick (widget timers, window updates, paints), and five minutes of
// waiting for a reboot take only as long as 7,500 passes do.

#include "facet/loop/EventTimerManager.h"
#include "facet/loop/WakeSignal.h"

#include <functional>

namespace Kelo::DeviceSim {
class SimulatorClock;
}

namespace Kelo::EndToEnd {

class VirtualTimeTicks : public Facet::AbstractEventTimerManagerOsBridge {
public:
  // `afterPass` runs after every pass: where a test looks at the window and acts as the user.
  VirtualTimeTicks(Facet::EventTimerManager& manager, DeviceSim::SimulatorClock& clock,
                   std::function<void()> afterPass);

  void start(int32_t periodMs) override;
  void stop() override { m_running = false; }
  // Ready even while the manager has nothing to run (an idle window stops its ticks): time goes
  // on, and the test keeps acting as the user, as a person at an idle window would.
  int loopHandle() const override { return m_ready.handle(); }
  void onLoopReady() override;

private:
  Facet::EventTimerManager& m_manager;
  DeviceSim::SimulatorClock& m_clock;
  std::function<void()> m_afterPass;
  // Signalled once and never drained: the loop always finds it readable.
  Facet::DETAIL::WakeSignal m_ready;
  bool m_running = false;
  int32_t m_period = Facet::EventTimerManager::kDefaultPeriod;
};

} // namespace Kelo::EndToEnd
