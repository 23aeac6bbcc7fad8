/*
 * Turns the wheel one frame on every odd-numbered call counted from zero, wrapping after twelve
 * frames, and publishes the frame as "step".
 */
#include "app/SpinningProgressWheel.h"

#include "app/WizardAttributes.h"

#include <fmt/format.h>

namespace Kelo {

SpinningProgressWheel::~SpinningProgressWheel() = default;

void SpinningProgressWheel::onTimer()
{
  if (!m_running)
    return;
  const int32_t before = m_calls;
  // Wraps instead of overflowing after years of ticks.
  m_calls = static_cast<int32_t>(static_cast<uint32_t>(m_calls) + 1u);
  // After start the first call finds before == 0 and returns, so the second call shows "S1" and
  // the thirteenth frame change wraps back to "S0".
  if ((before & 1) == 0)
    return;
  m_frame = (m_frame + 1) % kFrameCount;
  setAttribute(WizardAttribute::step(), fmt::format("S{}", m_frame));
}

void SpinningProgressWheel::start()
{
  m_running = true;
  m_calls = 0;
  m_frame = 0;
}

} // namespace Kelo
