/*
 * Creates and drives one X window for the platform layer. The constructor picks a visual (32-bit
 * TrueColor when layered), registers the window with the platform, creates its X11Present and, for
 * top-level windows, sets the properties window managers read. The other methods turn requests
 * into EWMH client messages, property changes or plain Xlib calls. frame, move and resize convert
 * between client and frame coordinates using _NET_FRAME_EXTENTS. Painting runs from invalidate,
 * which produces Expose events, through updateNow, which merges them into one windowExposed call,
 * to present, which copies a Picture through X11Present. The destructor undoes the constructor's
 * steps, and does nothing if window creation failed.
 */
#include "facet/x11/X11Window.h"

#include "facet/picture/Picture.h"
#include "facet/x11/X11Keyboard.h"
#include "facet/x11/X11Platform.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace Kelo::Facet::DETAIL {

namespace {
// _MOTIF_WM_HINTS fields and bits, as window managers read them.
struct tMotifHints {
  unsigned long flags, functions, decorations;
  long inputMode;
  unsigned long status;
};
constexpr unsigned long kMotifFunctions = 1, kMotifDecorations = 2;
constexpr unsigned long kFunctionAll = 1, kFunctionMove = 4, kFunctionMinimise = 8, kFunctionClose = 32;
constexpr unsigned long kDecorAll = 1, kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimise = 32;
constexpr long kStateRemove = 0, kStateAdd = 1;
constexpr int32_t kDefaultWidth = 640, kDefaultHeight = 480;
constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask | StructureNotifyMask |
                            FocusChangeMask | PropertyChangeMask;
} // namespace

X11Window::X11Window(X11Platform& platform, const tNativeWindowParameters& parameters, IWindowEvents& events)
    : m_platform(platform), m_events(events), m_display(platform.display()), m_kind(parameters.kind),
      m_topLevel(parameters.kind != eChildWindow && parameters.kind != ePlugInChildWindow),
      m_layered(parameters.layered), m_fixedSize(parameters.fixedSize), m_positionGiven(parameters.positionGiven),
      m_position(parameters.clientRect), m_title(parameters.title)
{
  const int screen = DefaultScreen(m_display);
  Window parent = RootWindow(m_display, screen);
  if (parameters.parent)
    parent = Window(parameters.parent->handle());
  // A given size is clamped to at least 1 pixel; without one, the window starts at 640×480, while
  // the position in clientRect is used either way.
  m_width = parameters.sizeGiven ? std::max(1, parameters.clientRect.width()) : kDefaultWidth;
  m_height = parameters.sizeGiven ? std::max(1, parameters.clientRect.height()) : kDefaultHeight;

  Visual* visual = DefaultVisual(m_display, screen);
  int depth = DefaultDepth(m_display, screen);
  XSetWindowAttributes attributes{};
  unsigned long mask = CWEventMask | CWBackPixmap | CWBitGravity;
  attributes.event_mask = kEventMask;
  // No background: the server never erases, the paint event covers every exposed pixel.
  attributes.background_pixmap = None;
  attributes.bit_gravity = NorthWestGravity;
  if (parameters.hasBackground) {
    // A background pixel replaces the "none" pixmap, so the server fills exposed areas with that
    // colour.
    mask = (mask & ~CWBackPixmap) | CWBackPixel;
    attributes.background_pixel = parameters.background;
  }
  XVisualInfo info{};
  // A 32-bit visual that differs from the parent's needs its own colormap and an explicit border
  // pixel; the background pixel 0 makes unpainted areas fully transparent. Without such a visual,
  // the default visual is used.
  if (m_layered && XMatchVisualInfo(m_display, screen, 32, TrueColor, &info)) {
    visual = info.visual;
    depth = 32;
    m_colormap = XCreateColormap(m_display, RootWindow(m_display, screen), visual, AllocNone);
    attributes.colormap = m_colormap;
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    mask = (mask & ~CWBackPixmap) | CWColormap | CWBorderPixel | CWBackPixel;
  }
  m_window = XCreateWindow(m_display, parent, m_position.left, m_position.top, unsigned(m_width), unsigned(m_height), 0,
                           depth, InputOutput, visual, mask, &attributes);
  // When creation fails, nothing is registered, m_present stays null and present does nothing.
  if (!m_window)
    return;
  m_platform.registerWindow(this);
  m_present = std::make_unique<X11Present>(m_display, m_window, visual, depth);
  // The window it sits in hears of its presses.
  if (parameters.parent)
    m_platform.childPresses().watch(m_window, parent);

  if (m_topLevel) {
    // WM_CLASS: the program's name as instance and, with a capital first letter as the X
    // convention has it, as class; desktops match the class against the desktop file's
    // StartupWMClass and show it as the program's name.
    std::string instance = m_platform.programName();
    // XClassHint takes non-const char pointers, so both names are copied into NUL-terminated
    // buffers that live until the call below.
    std::vector<char> instanceText(instance.begin(), instance.end());
    instanceText.push_back('\0');
    std::string className = instance;
    // Example: the program name "editor" gives the instance "editor" and the class "Editor"; only
    // a leading ASCII lowercase letter is changed.
    if (!className.empty() && className[0] >= 'a' && className[0] <= 'z')
      className[0] = char(className[0] - 'a' + 'A');
    std::vector<char> classText(className.begin(), className.end());
    classText.push_back('\0');
    XClassHint classHint{instanceText.data(), classText.data()};
    XWMHints wmHints{};
    wmHints.flags = InputHint | StateHint;
    // An overlay asks the window manager never to give it keyboard input.
    wmHints.input = m_kind == eOverlayWindow ? False : True;
    wmHints.initial_state = NormalState;
    Xutf8SetWMProperties(m_display, m_window, m_title.c_str(), m_title.c_str(), nullptr, 0, nullptr, &wmHints,
                         &classHint);
    setTitle(m_title);
    // _NET_WM_PING lets a desktop tell a live window from a hung one.
    Atom protocols[] = {m_platform.atom("WM_DELETE_WINDOW"), m_platform.atom("_NET_WM_PING")};
    XSetWMProtocols(m_display, m_window, protocols, 2);
    const long pid = long(getpid());
    XChangeProperty(m_display, m_window, m_platform.atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // An overlay is a utility window; otherwise having an owner makes the window a dialog, and
    // anything else is a normal window.
    const Atom type = m_platform.atom(m_kind == eOverlayWindow ? "_NET_WM_WINDOW_TYPE_UTILITY"
                                      : parameters.owner       ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                                               : "_NET_WM_WINDOW_TYPE_NORMAL");
    XChangeProperty(m_display, m_window, m_platform.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // A dialog stays above the window that asked, and the window manager keeps that one from
    // being used while the dialog shows.
    if (parameters.owner) {
      XSetTransientForHint(m_display, m_window, Window(parameters.owner->handle()));
      const Atom modal = m_platform.atom("_NET_WM_STATE_MODAL");
      XChangeProperty(m_display, m_window, m_platform.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&modal), 1);
    }
    // Overlays get no decorations, just like frameless windows.
    setMotifHints(m_fixedSize, m_kind == eFramelessWindow || m_kind == eOverlayWindow);
    // XDND targets are top-level windows.
    if (parameters.acceptDrops)
      m_dropTarget = std::make_unique<X11DropTarget>(m_platform, m_window, m_events);
    if (m_fixedSize) {
      // Equal minimum and maximum sizes make setSizeHints tell the window manager that the size
      // cannot change.
      m_minWidth = m_maxWidth = m_width;
      m_minHeight = m_maxHeight = m_height;
    }
    setSizeHints();
  }
  if (XIM method = m_platform.keyboard().inputMethod()) {
    // The input context does no preedit and shows no status of its own; it is created only when
    // the keyboard layer has an input method.
    m_inputContext = XCreateIC(method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, m_window,
                               XNFocusWindow, m_window, nullptr);
  }
  XFlush(m_display);
}

X11Window::~X11Window()
{
  if (!m_window)
    return;
  // The window is unregistered first, so that events still queued for it find no object once
  // teardown has begun.
  m_platform.unregisterWindow(this);
  m_platform.childPresses().unwatch(m_window);
  m_dropTarget.reset();
  if (m_inputContext)
    XDestroyIC(m_inputContext);
  // X11Present is destroyed while the window still exists, since it frees its GC and shared image
  // on this display.
  m_present.reset();
  XDestroyWindow(m_display, m_window);
  if (m_colormap)
    XFreeColormap(m_display, m_colormap);
  XFlush(m_display);
}

void X11Window::setMotifHints(bool fixed, bool frameless)
{
  tMotifHints hints{};
  hints.flags = kMotifFunctions | kMotifDecorations;
  // Frameless windows keep every function but show no decoration.
  if (frameless) {
    hints.functions = kFunctionAll;
    hints.decorations = 0;
  } else if (fixed) {
    // Caption, window menu and minimise; no sizing border and no maximise.
    hints.functions = kFunctionMove | kFunctionMinimise | kFunctionClose;
    hints.decorations = kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimise;
  } else {
    hints.functions = kFunctionAll;
    hints.decorations = kDecorAll;
  }
  const Atom atom = m_platform.atom("_MOTIF_WM_HINTS");
  // The five fields are sent as five 32-bit items, which Xlib reads from longs.
  XChangeProperty(m_display, m_window, atom, atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
}

void X11Window::setSizeHints()
{
  XSizeHints* hints = XAllocSizeHints();
  if (!hints)
    return;
  // Static gravity: positions name the client area, not the frame the window manager adds.
  hints->flags = PWinGravity | PSize;
  hints->win_gravity = StaticGravity;
  hints->width = m_width;
  hints->height = m_height;
  if (m_positionGiven) {
    hints->flags |= USPosition | PPosition;
    hints->x = m_position.left;
    hints->y = m_position.top;
  }
  // A limit of 0 means none; if only one maximum is set, the other becomes 32767. Example: a
  // maximum width of 0 and height of 500 give 32767×500.
  if (m_minWidth > 0 || m_minHeight > 0) {
    hints->flags |= PMinSize;
    hints->min_width = m_minWidth;
    hints->min_height = m_minHeight;
  }
  if (m_maxWidth > 0 || m_maxHeight > 0) {
    hints->flags |= PMaxSize;
    hints->max_width = m_maxWidth > 0 ? m_maxWidth : 32767;
    hints->max_height = m_maxHeight > 0 ? m_maxHeight : 32767;
  }
  XSetWMNormalHints(m_display, m_window, hints);
  XFree(hints);
}

void X11Window::setTitle(std::string_view utf8)
{
  m_title = std::string(utf8);
  // Child windows only remember the title.
  if (!m_topLevel)
    return;
  const Atom utf8String = m_platform.atom("UTF8_STRING");
  XChangeProperty(m_display, m_window, m_platform.atom("_NET_WM_NAME"), utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(m_title.data()), int(m_title.size()));
  // WM_NAME and WM_ICON_NAME are set as well as the UTF-8 _NET_WM_NAME, for window managers that
  // read only the older properties.
  Xutf8SetWMProperties(m_display, m_window, m_title.c_str(), m_title.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
  XFlush(m_display);
}

void X11Window::setIcon(const Picture& icon)
{
  if (!icon.hasPixels() || !m_topLevel)
    return;
  // Width, height, then the pixels as 0xAARRGGBB, each in a long as format 32 demands.
  std::vector<long> data;
  // Example: a 16×16 icon gives 2 + 256 = 258 longs.
  data.reserve(2 + size_t(icon.width()) * icon.height());
  data.push_back(long(icon.width()));
  data.push_back(long(icon.height()));
  for (uint32_t y = 0; y < icon.height(); ++y)
    for (uint32_t x = 0; x < icon.width(); ++x)
      data.push_back(long(icon.pixel(x, y)));
  XChangeProperty(m_display, m_window, m_platform.atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  XFlush(m_display);
}

void X11Window::setCursor(eCursor cursor)
{
  // eCursorDefault is shown as the arrow cursor.
  XDefineCursor(m_display, m_window, m_platform.cursor(cursor == eCursorDefault ? eCursorArrow : cursor));
  XFlush(m_display);
}

void X11Window::show(bool visible)
{
  // Calls that repeat the current state are ignored, so the window is never mapped or withdrawn
  // twice.
  if (visible == m_mapped)
    return;
  m_mapped = visible;
  if (visible) {
    // The user time and start-up id must be in place before the map request, because the window
    // manager reads them when it handles the map.
    if (m_topLevel)
      announceUserTime();
    XMapWindow(m_display, m_window);
  } else {
    // ICCCM: hiding a top-level window withdraws it, which the window manager is told of.
    if (m_topLevel)
      XWithdrawWindow(m_display, m_window, DefaultScreen(m_display));
    else
      XUnmapWindow(m_display, m_window);
  }
  XFlush(m_display);
}

void X11Window::announceUserTime()
{
  // The user time tells the window manager whether a new window may take the focus: the time of
  // this program's last key or click, else that of the click that launched it. Without either
  // the property stays away and the window manager decides; 0 would forbid the focus, which only
  // an overlay asks for.
  X11StartupNotification& startup = m_platform.startup();
  unsigned long userTime = m_platform.lastUserTime();
  // Example: with no key or click seen yet and the pending id "launcher_TIME4567", the user time
  // is 4567.
  if (userTime == 0 && startup.pending())
    userTime = X11StartupNotification::timeOf(startup.id()).value_or(0);
  const Atom property = m_platform.atom("_NET_WM_USER_TIME");
  if (m_kind == eOverlayWindow || userTime != 0) {
    // An overlay always gets 0, so the window manager does not give it the focus, whatever the
    // last user time was.
    const long value = m_kind == eOverlayWindow ? 0 : long(userTime);
    XChangeProperty(m_display, m_window, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  } else {
    XDeleteProperty(m_display, m_window, property);
  }
  // The launch this window ends; its "remove" goes out once the window is mapped.
  if (m_kind == eNormalWindow && startup.pending()) {
    const std::string& id = startup.id();
    XChangeProperty(m_display, m_window, m_platform.atom("_NET_STARTUP_ID"), m_platform.atom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(id.data()), int(id.size()));
  }
}

void X11Window::raise()
{
  XRaiseWindow(m_display, m_window);
  // A window manager stacks (and restores a minimised window) on an activation request; the
  // source 2 says a user's action asked for it, which focus-stealing prevention lets through.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = m_window;
  event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(m_display);
  // Restacking by the window manager reaches only its frame, so the raise this program asks for
  // is reported here.
  m_events.windowRaised();
}

void X11Window::sendStateRequest(long action, const char* first, const char* second)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = m_window;
  event.xclient.message_type = m_platform.atom("_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = action;
  // In the _NET_WM_STATE message, data 0 is the action (0 remove, 1 add), data 1 and 2 are the
  // states (0 when there is no second one), and data 3 = 1 marks the request as coming from an
  // application.
  event.xclient.data.l[1] = long(m_platform.atom(first));
  event.xclient.data.l[2] = second ? long(m_platform.atom(second)) : 0;
  event.xclient.data.l[3] = 1;
  XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(m_display);
}

bool X11Window::hasState(const char* state) const
{
  const Atom wanted = m_platform.atom(state);
  // The property is read from the server on each call, so the answer follows the window manager's
  // latest change without any cached state.
  for (const long atom : m_platform.cardinals(m_window, "_NET_WM_STATE", XA_ATOM))
    if (Atom(atom) == wanted)
      return true;
  return false;
}

void X11Window::minimise()
{
  XIconifyWindow(m_display, m_window, DefaultScreen(m_display));
  XFlush(m_display);
}

void X11Window::maximise()
{
  // Fixed-size windows are never maximised.
  if (!m_fixedSize)
    sendStateRequest(kStateAdd, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

void X11Window::restore()
{
  sendStateRequest(kStateRemove, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  // Mapping again is done only for a window that is meant to be visible, so restoring never shows
  // a hidden window.
  if (m_mapped)
    XMapWindow(m_display, m_window); // de-iconifies
  XFlush(m_display);
}

bool X11Window::isMinimised() const
{
  return hasState("_NET_WM_STATE_HIDDEN");
}

bool X11Window::isMaximised() const
{
  return hasState("_NET_WM_STATE_MAXIMIZED_VERT") && hasState("_NET_WM_STATE_MAXIMIZED_HORZ");
}

void X11Window::setFullScreen(bool fullScreen)
{
  if (m_platform.hasWindowManager()) {
    // With a window manager, the state is only requested; isFullScreen then reads the result back
    // from _NET_WM_STATE.
    sendStateRequest(fullScreen ? kStateAdd : kStateRemove, "_NET_WM_STATE_FULLSCREEN", nullptr);
    return;
  }
  // Nobody manages the window: cover the screen and come back by ourselves.
  if (fullScreen && !m_ownFullScreen) {
    // The client rectangle is saved so the later restore can put the window back exactly where it
    // was.
    m_savedFrame = frame(true);
    m_ownFullScreen = true;
    const int screen = DefaultScreen(m_display);
    XMoveResizeWindow(m_display, m_window, 0, 0, unsigned(DisplayWidth(m_display, screen)),
                      unsigned(DisplayHeight(m_display, screen)));
    XRaiseWindow(m_display, m_window);
  } else if (!fullScreen && m_ownFullScreen) {
    m_ownFullScreen = false;
    XMoveResizeWindow(m_display, m_window, m_savedFrame.left, m_savedFrame.top, unsigned(m_savedFrame.width()),
                      unsigned(m_savedFrame.height()));
  }
  XFlush(m_display);
}

bool X11Window::isFullScreen() const
{
  return m_ownFullScreen || hasState("_NET_WM_STATE_FULLSCREEN");
}

void X11Window::focus()
{
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(m_display, m_window, &attributes) && attributes.map_state == IsViewable) {
    // Only a viewable window can take the input focus, which is why the map state is checked
    // first.
    XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    XFlush(m_display);
  } else {
    // A window manager maps a new window later; the focus waits for that.
    m_focusWhenMapped = m_mapped;
  }
}

void X11Window::setParent(INativeWindow* parent)
{
  const Window target = parent ? Window(parent->handle()) : DefaultRootWindow(m_display);
  // Reparenting always places the window at (0, 0) in its new parent; a null parent means the root
  // window.
  XReparentWindow(m_display, m_window, target, 0, 0);
  XFlush(m_display);
}

Rect X11Window::frame(bool client) const
{
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(m_display, m_window, &attributes))
    return {};
  int x = attributes.x, y = attributes.y;
  if (m_topLevel) {
    Window child = 0;
    // A managed top-level window sits inside the window manager's frame, so its own x and y are
    // relative to that frame and are translated to root coordinates.
    XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
  }
  const Rect inner = Rect::fromSize(x, y, attributes.width, attributes.height);
  if (client)
    return inner;
  const Rect e = frameExtents();
  // Example: a client area {100, 124, 900, 724} with extents of 2 left, 24 top, 2 right and 2
  // bottom gives the frame {98, 100, 902, 726}.
  return {inner.left - e.left, inner.top - e.top, inner.right + e.right, inner.bottom + e.bottom};
}

Rect X11Window::frameExtents() const
{
  if (!m_topLevel)
    return {};
  const auto values = m_platform.cardinals(m_window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (values.size() < 4)
    return {};
  // _NET_FRAME_EXTENTS lists left, right, top, bottom, and Rect takes left, top, right, bottom,
  // hence the reordering; fewer than four values means no frame.
  return {int32_t(values[0]), int32_t(values[2]), int32_t(values[1]), int32_t(values[3])};
}

void X11Window::move(int32_t x, int32_t y, bool client)
{
  if (!client) {
    const Rect e = frameExtents();
    // With static gravity the position names the client area, so a frame position is moved in by
    // the frame's extents: x = 100 with a 2-pixel left edge places the window at 102.
    x += e.left;
    y += e.top;
  }
  m_position = Rect::fromSize(x, y, m_width, m_height);
  XMoveWindow(m_display, m_window, x, y);
  XFlush(m_display);
}

void X11Window::resize(int32_t width, int32_t height, bool client)
{
  if (!client) {
    const Rect e = frameExtents();
    // Example: a frame width of 800 with 2-pixel side edges gives a client width of 796; results
    // below 1 are clamped to 1.
    width -= e.left + e.right;
    height -= e.top + e.bottom;
  }
  XResizeWindow(m_display, m_window, unsigned(std::max(1, width)), unsigned(std::max(1, height)));
  XFlush(m_display);
}

void X11Window::setSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight)
{
  m_minWidth = minWidth;
  m_minHeight = minHeight;
  m_maxWidth = maxWidth;
  m_maxHeight = maxHeight;
  // Child windows keep the limits but send no hints, since no window manager reads them.
  if (m_topLevel)
    setSizeHints();
}

void X11Window::invalidate(const Rect& area)
{
  if (area.isEmpty() || !m_mapped)
    return;
  // With no background, clearing only asks the server for an exposure.
  XClearArea(m_display, m_window, area.left, area.top, unsigned(area.width()), unsigned(area.height()), True);
  XFlush(m_display);
}

void X11Window::updateNow()
{
  // The round trip brings every pending Expose into the queue before they are gathered.
  XSync(m_display, False);
  XEvent event;
  Rect area = m_exposed;
  m_exposed = {};
  bool any = !area.isEmpty();
  while (XCheckTypedWindowEvent(m_display, m_window, Expose, &event)) {
    const Rect r = Rect::fromSize(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
    // Areas are merged into their bounding box: {0, 0, 10, 10} and {20, 5, 30, 15} give {0, 0, 30,
    // 15}.
    area = any ? Rect{std::min(area.left, r.left), std::min(area.top, r.top), std::max(area.right, r.right),
                      std::max(area.bottom, r.bottom)}
               : r;
    any = true;
  }
  if (any)
    m_events.windowExposed(area, true);
}

void X11Window::present(const Picture& picture, const Rect& source, int32_t x, int32_t y)
{
  if (!picture.hasPixels() || !m_present)
    return;
  // Picture rows are tightly packed, so the stride passed is the width.
  m_present->put(picture.pixels(), picture.width(), picture.height(), picture.width(), source, x, y);
}

void X11Window::presentLayered(const uint32_t* premultiplied, uint32_t width, uint32_t height)
{
  if (!m_present || width == 0 || height == 0)
    return;
  // The window is resized to the buffer's size, and the whole buffer is copied to the window's
  // origin.
  if (int32_t(width) != m_width || int32_t(height) != m_height)
    XResizeWindow(m_display, m_window, width, height);
  m_present->put(premultiplied, width, height, width, {0, 0, int32_t(width), int32_t(height)}, 0, 0);
}

void X11Window::grabPointer(bool grab)
{
  if (grab && !m_grabbed) {
    // m_grabbed becomes true only when the server grants the grab, so a refused grab is never
    // released later.
    m_grabbed = XGrabPointer(m_display, m_window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                             GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  } else if (!grab && m_grabbed) {
    XUngrabPointer(m_display, CurrentTime);
    m_grabbed = false;
  }
  XFlush(m_display);
}

void X11Window::warpPointer(int32_t x, int32_t y)
{
  // The coordinates are absolute on the root window, not relative to this window.
  XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
  XFlush(m_display);
}

bool X11Window::setRawMotion(bool on)
{
  // Turning raw motion off passes no window, together with this window as the one asking.
  return m_platform.setRawMotionWindow(on ? this : nullptr, this);
}

uint32_t X11Window::dpi() const
{
  // The DPI comes from the platform and is the same for every window.
  return m_platform.dpi();
}

} // namespace Kelo::Facet::DETAIL
