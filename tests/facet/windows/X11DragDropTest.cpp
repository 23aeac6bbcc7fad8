// Drag and drop over XDND on a real X server (run under Xvfb by the x11 label), the pointer and
// keys driven by xdotool: a file list dragged by another connection onto a window created with
// the drop option, and drags of this program ended by Escape or by a release where nothing
// accepts. Skipped on other platforms.
#include "WindowTestSupport.h"
#include "X11TestSupport.h"

#include "facet/Platform.h"
#include "facet/clipboard/DirectDataObject.h"
#include "facet/clipboard/FileListClipBoardFormat.h"
#include "facet/dragdrop/DragData.h"
#include "facet/dragdrop/DragRecord.h"
#include "facet/dragdrop/DragSource.h"
#include "facet/picture/Picture.h"
#include "facet/x11/X11Platform.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace Kelo::Facet;
using namespace WindowTests;
using namespace std::chrono_literals;

namespace {

namespace E = EventType;

class X11DragDropTest : public X11WindowTest {
protected:
  // A window at (200, 200), 300 x 200, that takes file lists with a copy and keeps their paths.
  void showTarget(RecordingWindow& window, bool dropOption = true)
  {
    WindowCreationParameters parameters = updaterParameters("Drop target");
    parameters.flags |= WindowCreationParameters::ePositionGiven;
    parameters.rect = Rect::fromSize(200, 200, 300, 200);
    if (dropOption)
      parameters.options |= WindowCreationParameters::eAcceptFiles;
    ASSERT_TRUE(window.createStandalone(parameters));
    window.handler = [this](uint32_t type, void* data) {
      auto* record = static_cast<tDragRecord*>(data);
      if (type == E::DragOver && record->data->hasFormat(FileListClipBoardFormat::standardHandle().number())) {
        record->effect = DragEffect::Copy;
        return true;
      }
      if (type == E::Drop) {
        FileListClipBoardFormat list;
        if (record->data->getData(list))
          m_dropped = list.paths();
        return true;
      }
      return false;
    };
    window.setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return !window.ofType(E::WindowPaint).empty(); }));
    window.clear();
  }
  static bool saw(const RecordingWindow& window, uint32_t type) { return !window.ofType(type).empty(); }

  std::vector<std::string> m_dropped;
};

TEST_F(X11DragDropTest, FileListFromAnotherConnectionIsDroppedOnTheWindow)
{
  RecordingWindow window;
  showTarget(window);
  // The other program: a platform of its own on its own connection, dragging on its own thread.
  DETAIL::X11Platform other;
  ASSERT_TRUE(other.open());
  xdotool("mousemove 20 20 mousedown 1");
  std::atomic<bool> done{false};
  uint32_t effect = 0;
  bool cancelled = true;
  std::thread source([&] {
    effect = other.runDrag(fileList({"/tmp/Firmware 1.8.7.bin", "/media/Über/ß.txt"}),
                           DragEffect::Copy | DragEffect::Move, nullptr, cancelled);
    done = true;
  });
  ASSERT_TRUE(pumpUntil(pointerGrabbed));
  xdotool("mousemove 300 280");
  ASSERT_TRUE(pumpUntil([&] { return saw(window, E::DragOver); }));
  xdotool("mousemove 310 290");
  xdotool("mouseup 1");
  EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 10000ms));
  source.join();

  EXPECT_FALSE(cancelled);
  EXPECT_EQ(effect, DragEffect::Copy);
  std::vector<uint32_t> types = window.types();
  std::erase_if(types, [](uint32_t type) { return type < E::DragDropFirst || type > E::DragDropLast; });
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(types.end() - 2, types.end()), (std::vector<uint32_t>{E::Drop, E::DragLeave}));
  for (size_t i = 0; i + 2 < types.size(); ++i)
    EXPECT_EQ(types[i], E::DragOver);
  const tDragRecord over = window.ofType(E::DragOver).front().drag;
  EXPECT_EQ(over.x, 100);
  EXPECT_EQ(over.y, 80);
  EXPECT_EQ(over.allowedEffects & DragEffect::Copy, DragEffect::Copy);
  EXPECT_EQ(m_dropped, (std::vector<std::string>{"/tmp/Firmware 1.8.7.bin", "/media/Über/ß.txt"}));
}

TEST_F(X11DragDropTest, DragEndsWithEscapeOrAReleaseWhereNothingAccepts)
{
  struct tCase {
    const char* name;
    bool dropOption; // over a window that takes the drag, or one that never accepts
    const char* end;
    uint32_t result;
    bool pointerHeldAtStart; // another client holds the pointer for a moment as the drag begins
  };
  const tCase cases[] = {
      {"escape over an accepting window", true, "key Escape", DragEffect::Cancelled, false},
      {"release where nothing accepts", false, "mouseup 1", DragEffect::NotAccepted, false},
      {"pointer held elsewhere at the start", true, "key Escape", DragEffect::Cancelled, true},
  };
  for (const tCase& c : cases) {
    RecordingWindow window;
    showTarget(window, c.dropOption);
    xdotool("mousemove 20 20 mousedown 1");
    Display* holder = nullptr;
    if (c.pointerHeldAtStart) {
      holder = XOpenDisplay(nullptr);
      ASSERT_NE(holder, nullptr);
      ASSERT_EQ(XGrabPointer(holder, DefaultRootWindow(holder), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                             None, None, CurrentTime),
                GrabSuccess);
      XSync(holder, False);
    }
    // The user's hand: once the drag holds the pointer, move onto the window and end the drag.
    std::thread user([&] {
      if (holder) {
        std::this_thread::sleep_for(150ms);
        XUngrabPointer(holder, CurrentTime);
        XCloseDisplay(holder);
      }
      dragPointerTo(300, 280);
      std::this_thread::sleep_for(100ms);
      xdotool(c.end);
    });
    Picture image;
    ASSERT_TRUE(image.allocate(16, 16));
    image.fill(0x80FF0000);
    const tDragImage dragImage{&image, 8, 8};
    uint32_t completed = 0;
    const uint32_t result =
        startDrag(fileList({"/tmp/a"}), DragEffect::Copy, &dragImage, [&](uint32_t value) { completed = value; });
    user.join();
    if (std::string(c.end) == "key Escape")
      xdotool("mouseup 1");
    // The window hears of the drag through messages that may still be on their way.
    if (c.dropOption) {
      EXPECT_TRUE(pumpUntil([&] { return saw(window, E::DragLeave); })) << c.name;
    }
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(completed, c.result) << c.name;
    EXPECT_FALSE(dragInProgress());
    EXPECT_FALSE(saw(window, E::Drop)) << c.name;
    EXPECT_EQ(saw(window, E::DragOver), c.dropOption) << c.name;
    window.destroy();
  }
}

} // namespace
