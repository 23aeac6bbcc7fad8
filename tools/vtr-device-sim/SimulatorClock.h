#pragma once
// A virtual clock for tests that run the simulated controllers in-process: every sleep moves
// virtual time on and then lets the simulator catch up (units due to come back are on the bus
// when the sleep returns), so a host's "wait 5 s, then look for the unit" runs at once and always
// sees the same thing.

#include "orbis/VirtualClock.h"

namespace Kelo::DeviceSim {

class SimServer;

class SimulatorClock : public Orbis::IClock {
public:
  explicit SimulatorClock(SimServer& server);

  time_point now() override;
  void sleepFor(duration length, bool interruptible) override;
  // Moves time without a sleeper (a test's own "later").
  void advance(duration length);
  duration slept() { return m_clock.slept(); }

private:
  SimServer& m_server;
  Orbis::VirtualClock m_clock;
};

} // namespace Kelo::DeviceSim
