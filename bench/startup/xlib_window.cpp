// xlib-window: the least a window program can do, as the floor for start-up measurements. It
// opens a 627 × 335 window without a background (so the server never paints it), maps it and, on
// each Expose, draws one frame into a pixmap and copies it to the window in one request, as a
// program with a back buffer presents its frames. It runs until it is killed or the window is
// closed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

int main()
{
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xlib-window: no display\n");
    return 1;
  }
  constexpr unsigned width = 627, height = 335;
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  XStoreName(display, window, "Xlib window");
  Atom closeRequest = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &closeRequest, 1);
  const GC gc = XCreateGC(display, window, 0, nullptr);
  const Pixmap frame = XCreatePixmap(display, window, width, height, unsigned(DefaultDepth(display, screen)));
  XMapWindow(display, window);

  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == closeRequest)
      break;
    if (event.type != Expose || event.xexpose.count != 0)
      continue;
    // A light page with a darker header band, as a dialog's first frame might look.
    XSetForeground(display, gc, 0xF2F2F2);
    XFillRectangle(display, frame, gc, 0, 0, width, height);
    XSetForeground(display, gc, 0x2B5797);
    XFillRectangle(display, frame, gc, 0, 0, width, 40);
    XCopyArea(display, frame, window, gc, 0, 0, width, height, 0, 0);
    XFlush(display);
  }
  XFreePixmap(display, frame);
  XFreeGC(display, gc);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}
