// Child windows and drags between this program's windows on a real X server (run under Xvfb by
// the x11 label), the pointer driven by xdotool: presses in the attached child as non-client
// presses of the window, a resize that reaches the attached child, an internal-object drag
// started through the application's delegate and dropped on another of its windows, and the drag
// image left on screen while the window under it paints. Skipped on other platforms.
#include "WindowTestSupport.h"
#include "X11TestSupport.h"

#include "facet/clipboard/DirectDataObject.h"
#include "facet/clipboard/FileListClipBoardFormat.h"
#include "facet/dragdrop/DragData.h"
#include "facet/dragdrop/DragRecord.h"
#include "facet/dragdrop/DragSource.h"
#include "facet/dragdrop/IDragDropDelegate.h"
#include "facet/draw/DeviceContextImpl.h"
#include "facet/picture/Picture.h"
#include "facet/window/NativeWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <thread>
#include <utility>

using namespace Kelo::Facet;
using namespace WindowTests;
using namespace std::chrono_literals;

namespace {

namespace E = EventType;

// Another program's window inside ours, made on a connection of its own; it selects presses
// itself when asked, so that only it may have them.
class ForeignChild {
public:
  ForeignChild(uintptr_t parent, int y, bool keepsPresses) : m_display(XOpenDisplay(nullptr))
  {
    if (!m_display)
      return;
    m_window = XCreateSimpleWindow(m_display, Window(parent), 0, y, 400, 40, 0, 0, 0x336699);
    if (keepsPresses)
      XSelectInput(m_display, m_window, ButtonPressMask);
    XMapWindow(m_display, m_window);
    XSync(m_display, False);
  }
  ~ForeignChild()
  {
    if (m_display)
      XCloseDisplay(m_display);
  }
  uintptr_t handle() const { return m_window; }
  // Whether its owner received a press.
  bool ownerPressed()
  {
    XEvent event;
    return m_display && XCheckTypedWindowEvent(m_display, m_window, ButtonPress, &event);
  }

private:
  Display* m_display;
  Window m_window = 0;
};

class X11ChildWindowTest : public X11WindowTest {
protected:
  // A resizable window with its client area at (x, y), 400 x 300, shown and painted.
  void showParent(RecordingWindow& window, int32_t x, int32_t y, uint32_t options = 0)
  {
    WindowCreationParameters parameters = updaterParameters("Parent");
    parameters.flags |= WindowCreationParameters::ePositionGiven;
    parameters.options = options;
    parameters.rect = Rect::fromSize(x, y, 400, 300);
    ASSERT_TRUE(window.createStandalone(parameters));
    window.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return !window.ofType(E::WindowPaint).empty(); }));
    window.clear();
  }
  // A Facet child window at the top of the parent, 400 x 40.
  static void showChild(RecordingWindow& child, RecordingWindow& parent)
  {
    ASSERT_TRUE(child.create(childParameters(parent), eChildWindow));
    child.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return child.isVisible(); }));
  }
  static std::vector<tRecord> nonClientPresses(const RecordingWindow& window)
  {
    std::vector<tRecord> presses = window.ofType(E::MouseButton);
    std::erase_if(presses, [](const tRecord& r) { return r.button.x != -1 || r.button.y != -1; });
    return presses;
  }
};

TEST_F(X11ChildWindowTest, PressInTheAttachedChildIsANonClientPressOnlyWithTheFlag)
{
  for (const bool flag : {true, false}) {
    RecordingWindow window, child;
    showParent(window, 100, 100);
    showChild(child, window);
    ASSERT_TRUE(window.attachChild(child.nativeHandle()));
    window.setNonClientMouseEvents(flag);
    child.clear();
    xdotool("mousemove 150 120 click 3");
    ASSERT_TRUE(pumpUntil([&] { return child.ofType(E::MouseButton).size() >= 2; })) << flag;
    // A press in the window itself is an ordinary press.
    xdotool("mousemove 150 300 click 1");
    ASSERT_TRUE(pumpUntil([&] { return window.ofType(E::MouseButton).size() >= (flag ? 3u : 2u); })) << flag;

    const auto presses = nonClientPresses(window);
    ASSERT_EQ(presses.size(), flag ? 1u : 0u) << flag;
    if (flag) {
      EXPECT_EQ(presses[0].button.button, 2);
      EXPECT_EQ(presses[0].button.action, 1);
    }
    EXPECT_EQ(child.ofType(E::MouseButton)[0].button.x, 50) << flag;
    EXPECT_EQ(child.ofType(E::MouseButton)[0].button.button, 2) << flag;
    window.destroy();
  }
}

TEST_F(X11ChildWindowTest, ForeignChildIsReportedUnlessItsOwnerKeepsItsPresses)
{
  for (const bool keeps : {false, true}) {
    RecordingWindow window;
    showParent(window, 100, 100);
    window.setNonClientMouseEvents(true);
    ForeignChild foreign(window.nativeHandle(), 100, keeps);
    ASSERT_NE(foreign.handle(), 0u);
    // Attached either way; X refuses a second client's press selection when the owner has one.
    ASSERT_TRUE(window.attachChild(foreign.handle()));
    xdotool("mousemove 150 220 click 1");
    if (keeps) {
      ASSERT_TRUE(pumpUntil([&] { return foreign.ownerPressed(); }));
      pumpUntil([] { return false; }, 200ms);
      EXPECT_TRUE(nonClientPresses(window).empty());
    } else {
      ASSERT_TRUE(pumpUntil([&] { return !nonClientPresses(window).empty(); }));
      EXPECT_EQ(nonClientPresses(window)[0].button.button, 1);
    }
    window.detachChild();
    window.destroy();
  }
}

TEST_F(X11ChildWindowTest, ResizeReachesTheAttachedChild)
{
  RecordingWindow window, child;
  showParent(window, 100, 100);
  showChild(child, window);
  ASSERT_TRUE(window.attachChild(child.nativeHandle()));
  child.clear();
  window.setSize({520, 330}, GeometryFlag::Client);
  ASSERT_TRUE(pumpUntil([&] { return !child.ofType(E::WindowSize).empty(); }));
  EXPECT_EQ(child.getSize(GeometryFlag::Client), (Size{520, 40}));
  ASSERT_TRUE(pumpUntil([&] { return !window.ofType(E::WindowSize).empty(); }));
  EXPECT_EQ(window.ofType(E::WindowSize)[0].sizeState, eWindowStateNormal);
  EXPECT_EQ(window.getSize(GeometryFlag::Client), (Size{520, 330}));
}

TEST_F(X11ChildWindowTest, InternalObjectDraggedThroughTheDelegateDropsOnAnotherWindow)
{
  struct tPayload {
    int value;
  };
  static const tPayload payload{7};
  RecordingWindow source, target;
  showParent(source, 50, 50);
  showParent(target, 600, 50, WindowCreationParameters::eAcceptFiles);
  IDragDropDelegate& delegate = application().dragDropDelegate();
  tInternalDragObject dropped;
  target.handler = [&](uint32_t type, void* data) {
    auto* record = static_cast<tDragRecord*>(data);
    if (type == E::DragOver && delegate.hasInternalObject(*record->data, "kelo.test.payload")) {
      record->effect = DragEffect::Move;
      return true;
    }
    if (type == E::Drop)
      return delegate.getInternalObject(*record->data, "kelo.test.payload", dropped);
    return false;
  };

  xdotool("mousemove 100 100 mousedown 1");
  std::thread user([] {
    dragPointerTo(700, 150);
    std::this_thread::sleep_for(100ms);
    xdotool("mouseup 1");
  });
  Picture image;
  ASSERT_TRUE(image.allocate(16, 16));
  image.fill(0xFF2060C0);
  const tDragImage dragImage{&image, 8, 8};
  uint32_t completed = 0;
  const uint32_t result =
      delegate.startInternalDrag("kelo.test.payload", {&payload, sizeof payload}, DragEffect::Copy | DragEffect::Move,
                                 &dragImage, [&](uint32_t value) { completed = value; });
  user.join();
  EXPECT_TRUE(pumpUntil([&] { return !target.ofType(E::DragLeave).empty(); }));

  EXPECT_EQ(result, DragEffect::Move);
  EXPECT_EQ(completed, DragEffect::Move);
  EXPECT_EQ(dropped.pointer, &payload);
  EXPECT_EQ(dropped.length, sizeof payload);
  ASSERT_FALSE(target.ofType(E::DragOver).empty());
  EXPECT_EQ(target.ofType(E::DragOver).back().drag.x, 105);
  EXPECT_EQ(target.ofType(E::Drop).size(), 1u);
  EXPECT_TRUE(source.ofType(E::Drop).empty());
}

// The drag image is a window of its own above ours: X clips every paint of the window below to
// what is visible of it, so a paint during the drag cannot draw over the image, and the image
// need not be hidden around it.
TEST_F(X11ChildWindowTest, DragImageStaysOnTopWhileTheTargetPaints)
{
  RecordingWindow source, target;
  showParent(source, 50, 50);
  showParent(target, 600, 50, WindowCreationParameters::eAcceptFiles);
  Picture white;
  ASSERT_TRUE(white.allocate(400, 300));
  white.fill(0xFFFFFFFF);
  int paintsDuringDrag = 0;
  bool invalidated = false;
  target.handler = [&](uint32_t type, void* data) {
    if (type == E::WindowPaint) {
      ++paintsDuringDrag;
      static_cast<tPaintData*>(data)->context->present(white);
      return true;
    }
    if (type != E::DragOver)
      return false;
    static_cast<tDragRecord*>(data)->effect = DragEffect::Copy;
    if (!std::exchange(invalidated, true))
      target.invalidateAll();
    return true;
  };

  uint32_t underImage = 0, besideImage = 0;
  xdotool("mousemove 100 100 mousedown 1");
  std::thread user([&] {
    dragPointerTo(700, 150);
    // Read the screen once the target has painted around the image.
    Display* display = XOpenDisplay(nullptr);
    const auto pixel = [&](int x, int y) {
      XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
      const uint32_t value = image ? uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0;
      if (image)
        XDestroyImage(image);
      return value;
    };
    for (int i = 0; i < 200 && besideImage != 0xFFFFFF; ++i) {
      std::this_thread::sleep_for(10ms);
      besideImage = pixel(725, 175);
    }
    underImage = pixel(705, 155);
    XCloseDisplay(display);
    xdotool("mouseup 1");
  });
  Picture image;
  ASSERT_TRUE(image.allocate(16, 16));
  image.fill(0xFF2060C0);
  const tDragImage dragImage{&image, 8, 8};
  const uint32_t result = startDrag(fileList({"/tmp/a"}), DragEffect::Copy, &dragImage);
  user.join();

  EXPECT_EQ(result, DragEffect::Copy);
  EXPECT_GE(paintsDuringDrag, 1);
  EXPECT_EQ(besideImage, 0xFFFFFFu);
  EXPECT_EQ(underImage, 0x2060C0u);
}

} // namespace
