// Buttons with double clicks, hover and drag, the wheel, enter and leave, relative motion and
// the cursor-warp accumulators, on the headless platform.
#include "WindowTestSupport.h"

#include "facet/Platform.h"

#include <cmath>

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {
// Key code for Shift. While it is held, the wheel reports Modifier::Shift.
constexpr uint32_t kShift = 50;

class MouseTest : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    createShown(m_window);
    // Drops what creating and showing the window recorded.
    m_window.clear();
  }
  DETAIL::HeadlessWindow& native() { return *headless(m_window); }
  // The action of each MouseButton record, in the order received.
  std::vector<int32_t> actions() const
  {
    std::vector<int32_t> result;
    for (const auto& record : m_window.ofType(EventType::MouseButton))
      result.push_back(record.button.action);
    return result;
  }

  RecordingWindow m_window;
};
} // namespace

TEST_F(MouseTest, SecondPressSoonAndCloseIsADoubleClick)
{
  native().injectButton(10, 10, 1, true, 1000);
  native().injectButton(10, 10, 1, false, 1050);
  native().injectButton(11, 9, 1, true, 1200);
  native().injectButton(11, 9, 1, false, 1250);
  // A third press starts afresh.
  native().injectButton(11, 9, 1, true, 1300);
  native().injectButton(11, 9, 1, false, 1350);
  // 1 is a single press, 2 a release and 3 a double click. The second press comes 150 after the
  // release and one pixel away, so it pairs with the first. The third press is single again.
  EXPECT_EQ(actions(), (std::vector<int32_t>{1, 2, 3, 2, 1, 2}));
  const auto buttons = m_window.ofType(EventType::MouseButton);
  EXPECT_EQ(buttons[2].button.x, 11);
  EXPECT_EQ(buttons[2].button.y, 9);
  EXPECT_EQ(buttons[2].button.button, 1);
}

TEST_F(MouseTest, PressesTooLateTooFarOrOfAnotherButtonAreSingle)
{
  struct tCase {
    int32_t x;
    uint32_t time;
    int button;
  };
  // After a press of the left button at (10, 10) and time 0.
  const tCase cases[] = {{10, 501, 1}, {13, 100, 1}, {10, 100, 2}};
  uint32_t base = 10000;
  for (const auto& second : cases) {
    m_window.clear();
    native().injectButton(10, 10, 1, true, base);
    native().injectButton(10, 10, 1, false, base + 10);
    native().injectButton(second.x, 10, second.button, true, base + second.time);
    native().injectButton(second.x, 10, second.button, false, base + second.time + 10);
    EXPECT_EQ(actions(), (std::vector<int32_t>{1, 2, 1, 2})) << "x " << second.x << " time " << second.time;
    // Each case starts 10000 later, so its first press cannot pair with the previous case's
    // presses.
    base += 10000;
  }
}

TEST_F(MouseTest, RightPressRaisesTheWindowAndReportsButtonTwo)
{
  native().injectButton(5, 6, 2, true, 0);
  EXPECT_EQ(native().raiseCount(), 1);
  EXPECT_EQ(m_window.ofType(EventType::WindowRaised).size(), 1u);
  EXPECT_EQ(m_window.ofType(EventType::MouseButton)[0].button.button, 2);
}

TEST_F(MouseTest, MovesHoverUntilAButtonIsHeldThenDrag)
{
  native().injectMotion(20, 30);
  native().injectMotion(21, 30);
  native().injectButton(21, 30, 1, true, 0);
  native().injectMotion(25, 31);
  native().injectButton(25, 31, 1, false, 50);
  native().injectMotion(26, 31);
  native().injectLeave();
  native().injectMotion(1, 2);
  // The first motion adds a MouseEnter before its move. Motion while the button is held becomes a
  // drag. Motion after the leave enters again.
  EXPECT_EQ(
      m_window.types(),
      (std::vector<uint32_t>{EventType::MouseEnter, EventType::MouseMove, EventType::MouseMove, EventType::MouseButton,
                             EventType::MouseDrag, EventType::MouseButton, EventType::MouseMove, EventType::MouseLeave,
                             EventType::MouseEnter, EventType::MouseMove}));
  const auto drags = m_window.ofType(EventType::MouseDrag);
  EXPECT_EQ(drags[0].position.x, 25);
  EXPECT_EQ(drags[0].position.y, 31);
  const auto leave = m_window.ofType(EventType::MouseLeave)[0].position;
  // The leave is reported at (0, 0), not at the last position.
  EXPECT_EQ(leave.x, 0);
  EXPECT_EQ(leave.y, 0);
}

TEST_F(MouseTest, ShiftTurnsTheWheelSideways)
{
  native().injectWheel(3, 4, 4);
  native().injectWheel(3, 4, 5);
  native().injectKey(kShift, true);
  native().injectWheel(3, 4, 4);
  native().injectKey(kShift, false);
  const auto wheels = m_window.ofType(EventType::MouseWheel);
  ASSERT_EQ(wheels.size(), 3u);
  // Wheel button 4 gives +120 and button 5 gives -120, both vertical. With Shift held, button 4
  // turns horizontal.
  EXPECT_EQ(wheels[0].wheel.delta, 120);
  EXPECT_EQ(wheels[0].wheel.vertical, 1);
  EXPECT_EQ(wheels[1].wheel.delta, -120);
  EXPECT_EQ(wheels[1].wheel.vertical, 1);
  EXPECT_EQ(wheels[2].wheel.vertical, 0);
  EXPECT_EQ(wheels[2].wheel.modifiers, Modifier::Shift);
  EXPECT_EQ(wheels[2].wheel.x, 3);
}

TEST_F(MouseTest, RawMotionIsScaledByThePointerSpeed)
{
  native().injectMotion(40, 50);
  m_window.beginRawMouse();
  native().injectRawMotion(3, -2);
  m_window.endRawMouse();
  native().injectRawMotion(3, -2); // after the end nothing is reported
  const auto raw = m_window.ofType(EventType::RawMouseMotion);
  ASSERT_EQ(raw.size(), 1u);
  // 10^1.747 is about 56.0 and times 0.019 about 1.064, so a raw dx of 3 gives about 3.19.
  const double factor = std::pow(10.0, 1.747) * 0.019;
  EXPECT_NEAR(raw[0].raw.dx, 3 * factor, 1e-9);
  EXPECT_NEAR(raw[0].raw.dx, 3.19, 0.01);
  EXPECT_NEAR(raw[0].raw.dy, -2 * factor, 1e-9);
  // The raw event carries the last cursor position, here from the motion to (40, 50).
  EXPECT_EQ(raw[0].raw.x, 40);
  EXPECT_EQ(raw[0].raw.y, 50);
}

TEST_F(MouseTest, HiddenCursorDragWrapsAtTheDesktopEdgeAndAccumulates)
{
  // The client area's screen position decides where the desktop edge is.
  const Rect client = native().frame(true);
  m_window.setCursor(eCursorNone);
  native().injectButton(10, 10, 1, true, 0);
  // A move to the desktop's left edge jumps to the centre of the first screen (960, 540).
  const int32_t edgeX = -client.left;
  native().injectMotion(edgeX, 10);
  ASSERT_EQ(native().warps().size(), 1u);
  EXPECT_EQ(native().warps()[0], (Point{960, 540}));
  // Later positions carry the jump, so the drag goes on past the edge.
  native().injectMotion(960 - client.left - 5, 540 - client.top);
  const auto drags = m_window.ofType(EventType::MouseDrag);
  ASSERT_EQ(drags.size(), 2u);
  EXPECT_EQ(drags[1].position.x, edgeX - 5);
  EXPECT_EQ(drags[1].position.y, 10);
  // The release resets the accumulators.
  native().injectButton(0, 0, 1, false, 10);
  // After the release no jump is carried, so 7 stays 7.
  native().injectMotion(7, 8);
  EXPECT_EQ(m_window.ofType(EventType::MouseMove).back().position.x, 7);
}
