// A window manager's ping on a real X server (run under Xvfb by the x11 label). Built only where
// X11 is, as it speaks Xlib itself to play the window manager.
#include "WindowTestSupport.h"

#include "facet/loop/EventTypes.h"
#include "facet/window/WindowImpl.h"

#include <X11/Xlib.h>

using namespace Kelo::Facet;
using namespace WindowTests;

// A desktop pings a window to tell a live one from a hung one: the loop answers at the root.
namespace {
using X11Ping = X11WindowTest;
} // namespace

TEST_F(X11Ping, TheLoopAnswersAWindowManagersPing)
{
  RecordingWindow window;
  ASSERT_TRUE(window.createStandalone(updaterParameters("Ping")));
  window.setVisible(true);
  ASSERT_TRUE(pumpUntil([&] { return !window.ofType(EventType::WindowPaint).empty(); }));
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = Window(window.nativeHandle());
  request.xclient.message_type = protocols;
  request.xclient.format = 32;
  request.xclient.data.l[0] = long(ping);
  request.xclient.data.l[1] = 4242; // the timestamp the answer carries back
  request.xclient.data.l[2] = long(window.nativeHandle());
  XSendEvent(display, request.xclient.window, False, NoEventMask, &request);
  XFlush(display);

  bool answered = false;
  EXPECT_TRUE(pumpUntil([&] {
    while (!answered && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      answered = event.type == ClientMessage && event.xclient.window == root &&
                 event.xclient.message_type == protocols && Atom(event.xclient.data.l[0]) == ping &&
                 event.xclient.data.l[1] == 4242 && event.xclient.data.l[2] == long(window.nativeHandle());
    }
    return answered;
  }));
  XCloseDisplay(display);
}
