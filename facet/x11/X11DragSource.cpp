#include "facet/x11/X11DragSource.h"

#include "facet/clipboard/ClipBoardWire.h"
#include "facet/clipboard/DirectDataObject.h"
#include "facet/picture/Picture.h"
#include "facet/x11/X11Platform.h"
#include "facet/x11/XdndProtocol.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace Kelo::Facet::DETAIL {

namespace {
constexpr unsigned int kButtonMasks = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
// The drag image is shown over this colour where the picture is transparent.
constexpr uint32_t kImageBackground = 0xC0C0C0;
// Window trees deeper than this are not searched for a target.
constexpr int kMaximumDepth = 16;
// How often a pointer held by another client is asked for again, 10 ms apart.
constexpr int kGrabAttempts = 50;
} // namespace

X11DragSource::X11DragSource(X11Platform& platform, std::function<void(XEvent&)> otherEvents)
    : m_platform(platform), m_display(platform.display()), m_root(DefaultRootWindow(platform.display())),
      m_source(platform.dragSelection().window()), m_otherEvents(std::move(otherEvents))
{
}

X11DragSource::~X11DragSource()
{
  ungrab();
  if (m_image != None)
    XDestroyWindow(m_display, m_image);
  if (m_imagePixmap != None)
    XFreePixmap(m_display, m_imagePixmap);
  XFlush(m_display);
}

bool X11DragSource::grab()
{
  const unsigned int mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  // Another client may hold the pointer for a moment (a probe, a tooltip, a panel): the user's
  // drag waits a little for it rather than ending before it began.
  int result = GrabNotViewable;
  for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
    result = XGrabPointer(m_display, m_root, False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (result != AlreadyGrabbed && result != GrabFrozen)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (result != GrabSuccess)
    return false;
  XGrabKeyboard(m_display, m_root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  return true;
}

void X11DragSource::ungrab()
{
  XUngrabPointer(m_display, CurrentTime);
  XUngrabKeyboard(m_display, CurrentTime);
}

void X11DragSource::createImage(const tDragImage& image)
{
  const Picture* picture = image.picture;
  if (!picture || picture->width() == 0 || picture->height() == 0 || !picture->pixels())
    return;
  const int screen = DefaultScreen(m_display);
  Visual* visual = DefaultVisual(m_display, screen);
  const int depth = DefaultDepth(m_display, screen);
  if (depth < 24 || visual->c_class != TrueColor)
    return;
  const uint32_t width = picture->width(), height = picture->height();
  // Straight alpha over the background colour; the server copies the bytes at once.
  std::vector<uint32_t> pixels(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* row = picture->row(y);
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t pixel = row[x];
      const uint32_t alpha = pixel >> 24;
      uint32_t mixed = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t front = (pixel >> shift) & 0xFF, back = (kImageBackground >> shift) & 0xFF;
        mixed |= ((front * alpha + back * (255 - alpha) + 127) / 255) << shift;
      }
      pixels[size_t(y) * width + x] = mixed;
    }
  }
  m_imagePixmap = XCreatePixmap(m_display, m_root, width, height, unsigned(depth));
  XImage* ximage = XCreateImage(m_display, visual, unsigned(depth), ZPixmap, 0, reinterpret_cast<char*>(pixels.data()),
                                width, height, 32, int(width * 4));
  if (ximage) {
    GC gc = XCreateGC(m_display, m_imagePixmap, 0, nullptr);
    XPutImage(m_display, m_imagePixmap, gc, ximage, 0, 0, 0, 0, width, height);
    XFreeGC(m_display, gc);
    ximage->data = nullptr; // the vector owns the bytes
    XDestroyImage(ximage);
  }
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixmap = m_imagePixmap;
  m_image = XCreateWindow(m_display, m_root, -int(width), -int(height), width, height, 0, depth, InputOutput, visual,
                          CWOverrideRedirect | CWBackPixmap, &attributes);
  // No input region: the pointer looks through the image at the windows below.
  XShapeCombineRectangles(m_display, m_image, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  m_hotX = image.hotX;
  m_hotY = image.hotY;
  XMapRaised(m_display, m_image);
}

bool X11DragSource::isAware(Window window)
{
  const std::vector<Atom> version = atomList(m_display, window, m_platform.atom("XdndAware"), 1);
  return !version.empty() && long(version[0]) >= kXdndOldestVersion;
}

Window X11DragSource::targetAt(int rootX, int rootY)
{
  // The topmost viewable child of the root under the point, passing over the drag image, then
  // down to the window that declares XdndAware (a window manager's frame holds the client).
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  Window top = None;
  if (XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count) && children) {
    for (unsigned int i = count; i-- > 0 && top == None;) {
      if (children[i] == m_image)
        continue;
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
        continue;
      if (rootX >= attributes.x && rootY >= attributes.y && rootX < attributes.x + attributes.width &&
          rootY < attributes.y + attributes.height)
        top = children[i];
    }
    XFree(children);
  }
  Window window = top;
  for (int depth = 0; window != None && depth < kMaximumDepth; ++depth) {
    if (isAware(window))
      return window;
    int x = 0, y = 0;
    Window child = None;
    if (!XTranslateCoordinates(m_display, m_root, window, rootX, rootY, &x, &y, &child))
      return None;
    window = child;
  }
  return None;
}

void X11DragSource::sendEnter(Window target)
{
  const std::vector<Atom> version = atomList(m_display, target, m_platform.atom("XdndAware"), 1);
  m_targetVersion = std::min(kXdndVersion, version.empty() ? kXdndVersion : long(version[0]));
  long types[3] = {None, None, None};
  for (size_t i = 0; i < 3 && i < m_types.size(); ++i)
    types[i] = long(m_types[i]);
  const long flags = (m_targetVersion << 24) | (m_types.size() > 3 ? 1 : 0);
  sendXdndMessage(m_display, target, m_platform.atom("XdndEnter"), long(m_source), flags, types[0], types[1], types[2]);
  m_accepted = false;
  m_statusEffect = 0;
}

void X11DragSource::sendLeave()
{
  if (m_target != None)
    sendXdndMessage(m_display, m_target, m_platform.atom("XdndLeave"), long(m_source), 0, 0, 0, 0);
  m_target = None;
  m_accepted = false;
  m_statusPending = false;
  m_statusEffect = 0;
}

void X11DragSource::moved(int rootX, int rootY, Time time)
{
  if (m_image != None)
    XMoveWindow(m_display, m_image, rootX - m_hotX, rootY - m_hotY);
  const Window target = targetAt(rootX, rootY);
  if (target != m_target) {
    sendLeave();
    m_target = target;
    if (target != None)
      sendEnter(target);
  }
  if (m_target == None)
    return;
  m_statusPending = true;
  sendXdndMessage(m_display, m_target, m_platform.atom("XdndPosition"), long(m_source), 0,
                  (long(rootX & 0xFFFF) << 16) | long(rootY & 0xFFFF), long(time),
                  long(xdndActionOf(m_platform, m_allowed)));
}

void X11DragSource::handleClientMessage(const XClientMessageEvent& message)
{
  if (Window(message.data.l[0]) != m_target || m_target == None)
    return;
  if (message.message_type == m_platform.atom("XdndStatus")) {
    m_statusPending = false;
    m_accepted = (message.data.l[1] & 1) != 0;
    m_statusEffect = m_accepted ? effectOfXdndAction(m_platform, Atom(message.data.l[4])) : 0;
  } else if (message.message_type == m_platform.atom("XdndFinished")) {
    m_finished = true;
    m_finishedEffect = (message.data.l[1] & 1) ? effectOfXdndAction(m_platform, Atom(message.data.l[2])) : 0;
  }
}

bool X11DragSource::waitUntil(const std::function<bool()>& done)
{
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerWaitMilliseconds);
  while (!done()) {
    if (XPending(m_display) > 0) {
      XEvent event;
      XNextEvent(m_display, &event);
      if (event.type == ClientMessage && event.xclient.window == m_source)
        handleClientMessage(event.xclient);
      else
        m_otherEvents(event);
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return false;
    pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
    ::poll(&fd, 1, int(std::min<long long>(left, 20)));
  }
  return true;
}

uint32_t X11DragSource::run(std::shared_ptr<const DirectDataObject> data, uint32_t allowedEffects,
                            const tDragImage* image, bool& cancelled)
{
  cancelled = false;
  if (!data)
    return 0;
  m_allowed = allowedEffects;
  for (const uint32_t format : data->formats())
    for (const std::string& target : offeredTargets(format))
      m_types.push_back(m_platform.atom(target.c_str()));
  XChangeProperty(m_display, m_source, m_platform.atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(m_types.data()), int(m_types.size()));
  X11Selection& selection = m_platform.dragSelection();
  // The drag's pointer grab and events arrive in this loop; nothing else must take them.
  if (!selection.offer(std::move(data)))
    return 0;
  if (!grab()) {
    selection.withdraw();
    return 0;
  }
  if (image)
    createImage(*image);

  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int state = 0;
  XQueryPointer(m_display, m_root, &root, &child, &rootX, &rootY, &x, &y, &state);
  moved(rootX, rootY, CurrentTime);
  // A drag lasts while a button is held; one that starts without a button drops at once.
  bool released = (state & kButtonMasks) == 0;
  while (!released && !cancelled) {
    if (XPending(m_display) == 0) {
      pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
      ::poll(&fd, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(m_display, &event);
    // While the grab holds, pointer events come for the root window. Those for a window of ours
    // were queued before the drag began (the moves to the press that starts it, without the
    // button held) and must not end it.
    const bool grabbed = event.xany.window == m_root;
    switch (event.type) {
    case MotionNotify:
      if (!grabbed) {
        m_otherEvents(event);
        break;
      }
      // Only the latest of a burst of moves matters.
      while (XCheckTypedWindowEvent(m_display, m_root, MotionNotify, &event)) {
      }
      moved(event.xmotion.x_root, event.xmotion.y_root, event.xmotion.time);
      released = (event.xmotion.state & kButtonMasks) == 0;
      break;
    case ButtonRelease:
      if (!grabbed) {
        m_otherEvents(event);
        break;
      }
      moved(event.xbutton.x_root, event.xbutton.y_root, event.xbutton.time);
      released = true;
      break;
    case KeyPress: cancelled = XLookupKeysym(&event.xkey, 0) == XK_Escape; break;
    case ClientMessage:
      if (event.xclient.window == m_source) {
        handleClientMessage(event.xclient);
        break;
      }
      m_otherEvents(event);
      break;
    default: m_otherEvents(event);
    }
  }
  ungrab();
  if (m_image != None)
    XUnmapWindow(m_display, m_image);
  // The answer to the last position decides whether the target takes the drop.
  if (!cancelled && m_target != None)
    waitUntil([this] { return !m_statusPending; });
  uint32_t effect = 0;
  if (cancelled || !m_accepted || m_statusPending) {
    sendLeave();
  } else {
    sendXdndMessage(m_display, m_target, m_platform.atom("XdndDrop"), long(m_source), 0, CurrentTime, 0, 0);
    // Before version 5 a target does not say what it did: the status's effect stands.
    effect = waitUntil([this] { return m_finished; }) && m_targetVersion >= 5 ? m_finishedEffect : m_statusEffect;
  }
  selection.withdraw();
  return effect;
}

} // namespace Kelo::Facet::DETAIL
