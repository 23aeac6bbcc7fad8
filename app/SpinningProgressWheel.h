#pragma once
// The busy indicator of the information panel. It never arms a timer of its own: the wizard
// calls onTimer on every tick of the transfer and every step of the reboot wait, and the wheel
// turns one frame every second call. The style sheet maps its "step" attribute ("S0" … "S11")
// to the frames of its picture.

#include "trellis/widgets/Bar.h"

#include <cstdint>

namespace Kelo {

class SpinningProgressWheel : public Trellis::Bar {
public:
  static constexpr int32_t kFrameCount = 12;

  SpinningProgressWheel() = default;
  ~SpinningProgressWheel() override;

  // Counts one call while running; every second call advances the frame and sets "step".
  void onTimer() override;

  // Running with both counters at 0; "step" keeps its value until the next frame.
  void start();
  void stop() { m_running = false; }

  bool isRunning() const { return m_running; }
  int32_t getCalls() const { return m_calls; }
  uint32_t getFrame() const { return m_frame; }

private:
  bool m_running = false;
  int32_t m_calls = 0;
  uint32_t m_frame = 0;
};

} // namespace Kelo
