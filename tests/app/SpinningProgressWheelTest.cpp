// The busy wheel on its own: one frame every second call, "S<frame>" after each frame, round
// after twelve frames, and nothing while stopped.
#include "app/SpinningProgressWheel.h"
#include "app/WizardAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kelo {
namespace {

std::string step(const SpinningProgressWheel& wheel)
{
  const std::string* value = wheel.getAttribute(WizardAttribute::step());
  return value ? *value : "<none>";
}

TEST(SpinningProgressWheelTest, TurnsOneFrameEverySecondCallAndComesRound)
{
  SpinningProgressWheel wheel;
  wheel.start();
  std::vector<std::string> steps;
  // With 26 calls and a sample after each odd call, 13 frames are read: S1 to S11, then S0 at the
  // twelfth, then S1 again.
  for (int call = 0; call < 26; ++call) {
    wheel.onTimer();
    if (call % 2 == 1)
      steps.push_back(step(wheel));
  }
  EXPECT_EQ(steps,
            (std::vector<std::string>{"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "S11", "S0", "S1"}));
  EXPECT_EQ(wheel.getCalls(), 26);
}

TEST(SpinningProgressWheelTest, StoppedItCountsNothingAndRestartingKeepsTheStepUntilTheNextFrame)
{
  SpinningProgressWheel wheel;
  // Before start, a call is not counted.
  wheel.onTimer();
  EXPECT_EQ(wheel.getCalls(), 0);
  wheel.start();
  for (int call = 0; call < 6; ++call)
    wheel.onTimer();
  // Six calls make three frames.
  ASSERT_EQ(step(wheel), "S3");
  wheel.stop();
  wheel.onTimer();
  EXPECT_EQ(wheel.getCalls(), 6);

  // A restart resets the frame to 0 but keeps the last step text until the second call produces
  // frame 1.
  wheel.start();
  EXPECT_EQ(wheel.getFrame(), 0u);
  EXPECT_EQ(step(wheel), "S3");
  wheel.onTimer();
  EXPECT_EQ(step(wheel), "S3");
  wheel.onTimer();
  EXPECT_EQ(step(wheel), "S1");
}

} // namespace
} // namespace Kelo
