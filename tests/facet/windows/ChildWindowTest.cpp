// Child windows of a standalone window without a display: presses in them as non-client mouse
// events of the window, and the attached child that follows the window's width.
#include "WindowTestSupport.h"

#include "facet/window/NativeWindow.h"

using namespace Kelo::Facet;
using namespace WindowTests;

namespace {

namespace E = EventType;

// Helpers that build a parent and a child window on the headless platform. Each helper clears the
// recorded events after creation, so assertions see only the events the test causes.
class ChildWindowTest : public WindowTest {
protected:
  // A resizable top-level window, 400 x 300.
  void createParent(RecordingWindow& window)
  {
    WindowCreationParameters parameters = updaterParameters("Parent");
    parameters.options = 0;
    parameters.rect = {0, 0, 400, 300};
    ASSERT_TRUE(window.createStandalone(parameters));
    // Drops the creation events so that later counts start from zero.
    window.clear();
  }
  // A child window at the top of the parent, 400 x 40.
  static void createChild(RecordingWindow& child, RecordingWindow& parent)
  {
    ASSERT_TRUE(child.create(childParameters(parent), eChildWindow));
    child.clear();
  }
  // Each test here uses the headless platform that is current while the fixture runs.
  static DETAIL::HeadlessPlatform& platform() { return *DETAIL::HeadlessPlatform::current(); }
};

// For each case a fresh parent is built, the non-client flag is set, and a press is made either in
// our own child or in a foreign window the platform adds. The parent must report exactly one
// press, and only when the case says so.
TEST_F(ChildWindowTest, PressInAChildIsANonClientPressOnlyWithTheFlag)
{
  struct tCase {
    const char* name;
    bool flag;
    int child; // 0 our child window, 1 a foreign attached child, 2 a foreign child that keeps its
               // presses, 3 a foreign child not attached
    int button;
    bool reported;
  };
  const tCase cases[] = {
      {"our child, flag", true, 0, 1, true},
      {"our child, no flag", false, 0, 1, false},
      {"our child, right button", true, 0, 2, true},
      {"foreign attached, middle button", true, 1, 4, true},
      {"foreign attached, no flag", false, 1, 1, false},
      {"foreign keeping its presses", true, 2, 1, false},
      {"foreign not attached", true, 3, 1, false},
  };
  for (const tCase& c : cases) {
    RecordingWindow window, child;
    createParent(window);
    window.setNonClientMouseEvents(c.flag);
    if (c.child == 0) {
      createChild(child, window);
      // A press and then a release at (5, 6) with rising times; the parent should report only the
      // press.
      headless(child)->injectButton(5, 6, c.button, true, 100);
      headless(child)->injectButton(5, 6, c.button, false, 150);
      // The child hears its own press at its own position in every case.
      ASSERT_EQ(child.ofType(E::MouseButton).size(), 2u) << c.name;
      EXPECT_EQ(child.ofType(E::MouseButton)[0].button.x, 5) << c.name;
    } else {
      // The last argument makes the foreign window keep its presses, which is case 2.
      const uintptr_t foreign = platform().addForeignWindow(window.nativeHandle(), {400, 40}, c.child == 2);
      // Case 3 leaves the foreign window unattached, so its press must not reach the parent.
      if (c.child != 3) {
        EXPECT_TRUE(window.attachChild(foreign)) << c.name;
      }
      platform().injectForeignButton(foreign, c.button);
    }
    const auto presses = window.ofType(E::MouseButton);
    ASSERT_EQ(presses.size(), c.reported ? 1u : 0u) << c.name;
    if (c.reported) {
      // A reported press has no position in the parent, so x and y are -1. It keeps the button
      // number, and action 1 marks it as a press.
      EXPECT_EQ(presses[0].button.x, -1) << c.name;
      EXPECT_EQ(presses[0].button.y, -1) << c.name;
      EXPECT_EQ(presses[0].button.button, c.button) << c.name;
      EXPECT_EQ(presses[0].button.action, 1) << c.name;
    }
  }
}

// The attach callback is offered each new width and refuses it by returning false, in which case
// the child keeps 400. Resizing a minimised window offers nothing, and its WindowSize event
// reports the minimised state. The child's height of 40 never changes.
TEST_F(ChildWindowTest, AttachedChildFollowsTheWidthAndKeepsItsHeight)
{
  struct tCase {
    const char* name;
    bool foreign;
    bool refuseWidth;
    bool minimised;
    Size childAfter;
    eWindowState sizeState; // the window's WindowSize state
  };
  const tCase cases[] = {
      {"our child", false, false, false, {500, 40}, eWindowStateNormal},
      {"foreign child", true, false, false, {500, 40}, eWindowStateNormal},
      {"width refused", false, true, false, {400, 40}, eWindowStateNormal},
      {"minimised", false, false, true, {400, 40}, eWindowStateMinimised},
  };
  for (const tCase& c : cases) {
    RecordingWindow window, child;
    createParent(window);
    uintptr_t handle = 0;
    if (c.foreign) {
      handle = platform().addForeignWindow(window.nativeHandle(), {400, 40});
    } else {
      createChild(child, window);
      handle = child.nativeHandle();
    }
    std::vector<int32_t> offered;
    // Records every width the parent offers; the return value decides whether the child takes it.
    ASSERT_TRUE(window.attachChild(handle, [&](int32_t width) {
      offered.push_back(width);
      return !c.refuseWidth;
    })) << c.name;
    EXPECT_EQ(window.attachedChild(), handle);
    if (c.minimised)
      headless(window)->minimise();
    headless(window)->resize(500, 350, true);

    EXPECT_EQ(headless(window)->childSize(handle), c.childAfter) << c.name;
    // A normal resize offers 500 exactly once.
    EXPECT_EQ(offered, c.minimised ? std::vector<int32_t>{} : std::vector<int32_t>{500}) << c.name;
    const auto sizes = window.ofType(E::WindowSize);
    ASSERT_EQ(sizes.size(), 1u) << c.name;
    EXPECT_EQ(sizes[0].sizeState, c.sizeState) << c.name;
    // For our own child, the child's own client size must match what the platform reports.
    if (!c.foreign && c.childAfter.width == 500) {
      EXPECT_EQ(child.getSize(GeometryFlag::Client), (Size{500, 40})) << c.name;
    }
  }
}

// Attaching refuses a zero handle, a child of another window, a foreign child of another window
// and another top-level window. Nothing stays attached afterwards, so resizeAttachedChild reports
// false.
TEST_F(ChildWindowTest, OnlyAChildOfTheWindowCanBeAttached)
{
  RecordingWindow window, other, otherChild;
  createParent(window);
  createParent(other);
  createChild(otherChild, other);
  const uintptr_t foreignElsewhere = platform().addForeignWindow(other.nativeHandle(), {10, 10});
  EXPECT_FALSE(window.attachChild(0));
  EXPECT_FALSE(window.attachChild(otherChild.nativeHandle()));
  EXPECT_FALSE(window.attachChild(foreignElsewhere));
  EXPECT_FALSE(window.attachChild(other.nativeHandle()));
  EXPECT_EQ(window.attachedChild(), 0u);
  EXPECT_FALSE(window.resizeAttachedChild(500, 300));
}

} // namespace
