/*
 * Forwards time to an Orbis::VirtualClock and, after each sleep or advance, calls
 * SimServer::synchronize so the simulator has caught up before control returns.
 */
#include "tools/vtr-device-sim/SimulatorClock.h"

#include "tools/vtr-device-sim/SimServer.h"

namespace Kelo::DeviceSim {

SimulatorClock::SimulatorClock(SimServer& server) : m_server(server) {}

Orbis::IClock::time_point SimulatorClock::now()
{
  return m_clock.now();
}

void SimulatorClock::sleepFor(duration length, bool interruptible)
{
  m_clock.sleepFor(length, interruptible);
  m_server.synchronize();
}

void SimulatorClock::advance(duration length)
{
  m_clock.advance(length);
  m_server.synchronize();
}

} // namespace Kelo::DeviceSim
