/*
 * Owns the single Xlib display connection and drives everything on it. open connects, installs the
 * error and I/O handlers, selects RandR and root property events, and creates the clipboard, drag
 * selection and file chooser. processEvents then sends each pending event through handleEvent.
 * There the input method filters it, the selections get first claim, screen, layout, resource and
 * raw-motion events are handled here, and the rest go by window id to the registered X11Window.
 * Any report may close windows, so ids are looked up again after reporting; atoms and cursors are
 * cached on first use.
 */
#include "facet/x11/X11Platform.h"

#include "facet/input/KeySymbols.h"
#include "facet/x11/X11DragSource.h"
#include "facet/x11/X11Window.h"
#include "orbis/Utf.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace Kelo::Facet::DETAIL {

X11Platform::~X11Platform()
{
  // Without a connection nothing else was created, so there is nothing to free.
  if (!m_display)
    return;
  // The selections are destroyed while the display they were made with is still open.
  m_clipboard.reset();
  m_dragSelection.reset();
  for (Cursor cursor : m_cursors)
    if (cursor)
      XFreeCursor(m_display, cursor);
  XCloseDisplay(m_display);
}

namespace {
// Requests can fail for reasons outside the program (a window the window manager has not mapped
// yet cannot take the focus): such errors are ignored instead of ending the process. Inside an
// error trap the first error is kept for the caller.
bool trapping = false;
// beginErrorTrap resets this; only the first error inside a trap is kept, so later failures cannot
// hide it.
int trappedError = Success;
int ignoreError(Display*, XErrorEvent* error)
{
  if (trapping && trappedError == Success)
    trappedError = error->error_code;
  return 0;
}

// A broken connection: Xlib calls the handler, then the exit handler, whose default calls
// exit(1) from inside whatever Xlib call met the break, skipping the program's shutdown. Ours
// returns instead; Xlib then answers every later call on the display without touching it.
int connectionBroke(Display*)
{
  return 0;
}
void stopUsingConnection(Display*, void* platform)
{
  // From here on connectionLost is true, and processEvents, waitForEvents and connectionFd stop
  // touching the socket.
  static_cast<X11Platform*>(platform)->markConnectionLost();
}
} // namespace

void X11Platform::beginErrorTrap()
{
  // Syncing first collects errors from earlier requests while trapping is still off, so they are
  // ignored rather than blamed on the trapped requests.
  XSync(m_display, False);
  trapping = true;
  trappedError = Success;
}

bool X11Platform::endErrorTrap()
{
  // Syncing again waits for the server to answer every trapped request, so their errors have
  // arrived before the result is read.
  XSync(m_display, False);
  trapping = false;
  return trappedError == Success;
}

bool X11Platform::open()
{
  // A second call keeps the existing connection.
  if (m_display)
    return true;
  m_display = XOpenDisplay(nullptr);
  if (!m_display)
    return false;
  XSetErrorHandler(ignoreError);
  XSetIOErrorHandler(connectionBroke);
  // The exit handler gets this object, so it must outlive the connection; the destructor closes
  // the display last.
  XSetIOErrorExitHandler(m_display, stopUsingConnection, this);
  int errorBase = 0;
  if (XRRQueryExtension(m_display, &m_randrEventBase, &errorBase))
    XRRSelectInput(m_display, DefaultRootWindow(m_display), RRScreenChangeNotifyMask);
  else
    m_randrEventBase = -1;
  // Its result is not needed: without XKB the keyboard falls back to core lookups.
  m_keyboard.open(m_display);
  m_startup.takeFromEnvironment();
  // Xft.dpi lives in the root window's RESOURCE_MANAGER property.
  XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
  int event = 0, error = 0;
  if (!XQueryExtension(m_display, "XInputExtension", &m_xinputOpcode, &event, &error))
    m_xinputOpcode = -1;
  m_clipboard = std::make_unique<X11Selection>(m_display);
  m_dragSelection = std::make_unique<X11Selection>(m_display, "XdndSelection");
  m_fileDialogs = std::make_unique<PortalFileChooser>(
      [](uintptr_t owner) {
        char name[32];
        std::snprintf(name, sizeof name, "x11:%lx", static_cast<unsigned long>(owner));
        return std::string(name);
      },
      tBusWaitHooks{[this] { processEvents(); }, ConnectionNumber(m_display)});
  return true;
}

Cursor X11Platform::createCursor(size_t index) const
{
  // The standard table: arrow, cross, hand, I-beam, no, size all, size NE-SW, N-S, NW-SE, W-E,
  // up arrow, wait, none, hand, hand, arrow, arrow.
  static const unsigned int shapes[kCursorCount] = {XC_left_ptr,
                                                    XC_crosshair,
                                                    XC_hand2,
                                                    XC_xterm,
                                                    XC_X_cursor,
                                                    XC_fleur,
                                                    XC_bottom_left_corner,
                                                    XC_sb_v_double_arrow,
                                                    XC_bottom_right_corner,
                                                    XC_sb_h_double_arrow,
                                                    XC_sb_up_arrow,
                                                    XC_watch,
                                                    0,
                                                    XC_hand2,
                                                    XC_hand2,
                                                    XC_left_ptr,
                                                    XC_left_ptr};
  // Every other index is a font cursor; the none slot has shape 0 in the table, which is never
  // used.
  if (index != size_t(eCursorNone))
    return XCreateFontCursor(m_display, shapes[index]);
  // An empty 1 x 1 bitmap hides the pointer.
  const char none = 0;
  const Pixmap blank = XCreateBitmapFromData(m_display, DefaultRootWindow(m_display), &none, 1, 1);
  XColor black{};
  // The blank bitmap serves as both source and mask, so no pixel shows. It can be freed at once
  // because the server keeps what the cursor needs.
  const Cursor hidden = XCreatePixmapCursor(m_display, blank, blank, &black, &black, 0, 0);
  XFreePixmap(m_display, blank);
  return hidden;
}

bool X11Platform::hasWindowManager() const
{
  // A running manager leaves a window id in this property; cardinals gives an empty list when it
  // is absent or of another type.
  return !cardinals(DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

Cursor X11Platform::cursor(eCursor shape) const
{
  // Negative or too large shapes fall back to the arrow slot, so the index into m_cursors is
  // always in range.
  const size_t slot = shape >= 0 && size_t(shape) < m_cursors.size() ? size_t(shape) : size_t(eCursorArrow);
  if (!m_cursors[slot])
    m_cursors[slot] = createCursor(slot);
  return m_cursors[slot];
}

Atom X11Platform::atom(const char* name) const
{
  // Each name costs at most one round trip to the server; later lookups come from the map.
  auto found = m_atoms.find(name);
  if (found != m_atoms.end())
    return found->second;
  const Atom value = XInternAtom(m_display, name, False);
  m_atoms.emplace(name, value);
  return value;
}

std::string X11Platform::programName() const
{
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  // An unreadable or empty /proc entry gives the name kelo.
  return name.empty() ? std::string("kelo") : name;
}

uint32_t X11Platform::dpi()
{
  // Zero means not read yet; resourcesChanged clears the value to force a new read.
  if (m_dpi != 0)
    return m_dpi;
  // 96 stays when there is no display, no property or no usable Xft.dpi.
  m_dpi = 96;
  // Xft.dpi from the resource database, as desktop settings daemons publish it. The property is
  // read afresh because the copy Xlib took at connection time never changes.
  if (!m_display)
    return m_dpi;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    const std::string resources(reinterpret_cast<const char*>(data), count);
    XFree(data);
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources.c_str());
    char* valueType = nullptr;
    XrmValue value{};
    if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &valueType, &value) && value.addr) {
      const double dpi = std::atof(value.addr);
      // Values outside 24..960 are ignored. For example, 144.4 gives 144, while 2000 keeps 96.
      if (dpi >= 24 && dpi <= 960)
        m_dpi = uint32_t(std::lround(dpi));
    }
    if (database)
      XrmDestroyDatabase(database);
  }
  return m_dpi;
}

void X11Platform::resourcesChanged()
{
  const uint32_t before = dpi();
  // before is the cached value; clearing it makes the next dpi() read the property afresh.
  m_dpi = 0;
  const uint32_t after = dpi();
  if (after == before)
    return;
  // Iterating over a copy keeps the loop valid when a handler adds or removes windows.
  std::vector<Window> ids;
  for (const auto& entry : m_windows)
    ids.push_back(entry.first);
  // A window may close while another handles the change: look each one up again.
  for (const Window id : ids) {
    if (X11Window* window = windowOf(id))
      window->events().windowDpiChanged(after);
  }
}

void X11Platform::waitForEvents(int milliseconds)
{
  // poll would not wake for events that Xlib has already read from the socket, so the wait is
  // skipped when any are queued.
  if (!m_display || m_connectionLost || XPending(m_display) > 0)
    return;
  pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
  ::poll(&fd, 1, milliseconds);
}

std::unique_ptr<INativeWindow> X11Platform::createWindow(const tNativeWindowParameters& parameters,
                                                         IWindowEvents& events)
{
  if (!m_display)
    return nullptr;
  auto window = std::make_unique<X11Window>(*this, parameters, events);
  // A window whose creation failed is dropped, and the caller gets null.
  if (!window->valid())
    return nullptr;
  return window;
}

void X11Platform::registerWindow(X11Window* window)
{
  m_windows[window->window()] = window;
}

void X11Platform::unregisterWindow(X11Window* window)
{
  m_windows.erase(window->window());
  // Raw motion is switched off when its window goes, so handleRawMotion never reports to a
  // destroyed window.
  if (m_rawMotionWindow == window)
    setRawMotionWindow(nullptr, window);
}

X11Window* X11Platform::windowOf(Window window) const
{
  const auto found = m_windows.find(window);
  return found == m_windows.end() ? nullptr : found->second;
}

bool X11Platform::setRawMotionWindow(X11Window* window, X11Window* caller)
{
  // A request to switch off from a window that does not hold raw motion changes nothing, so one
  // window cannot stop another's.
  if (!window && m_rawMotionWindow != caller)
    return false;
  if (m_xinputOpcode < 0)
    return false;
  // From version 2.1 on, raw events come even while the pointer is grabbed, as it is here.
  int major = 2, minor = 2;
  // The server answers with the version it supports; a 2.0 server is refused.
  if (XIQueryVersion(m_display, &major, &minor) != Success || (major == 2 && minor < 1))
    return false;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  // With a null window the mask stays empty, which deselects raw motion on the root.
  if (window)
    XISetMask(bits, XI_RawMotion);
  XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
  XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
  XFlush(m_display);
  m_rawMotionWindow = window;
  return true;
}

void X11Platform::handleRawMotion(XEvent& event)
{
  if (!XGetEventData(m_display, &event.xcookie))
    return;
  if (event.xcookie.evtype == XI_RawMotion && m_rawMotionWindow) {
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    double motion[2] = {0, 0};
    const double* value = raw->raw_values;
    // Values are packed only for the axes set in the mask. With only axis 1 set, the first value
    // is the y motion and x stays 0.
    for (int axis = 0; axis < 2 && axis < raw->valuators.mask_len * 8; ++axis)
      if (XIMaskIsSet(raw->valuators.mask, axis))
        motion[axis] = *value++;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int state = 0;
    // Raw events carry no modifier state, so it is taken from a pointer query.
    XQueryPointer(m_display, m_rawMotionWindow->window(), &root, &child, &rootX, &rootY, &x, &y, &state);
    m_rawMotionWindow->events().windowRawMotion(motion[0], motion[1], X11Keyboard::modifiersOf(state));
  }
  // Data is freed only after XGetEventData succeeded, because the early return skips this line.
  XFreeEventData(m_display, &event.xcookie);
}

void X11Platform::handleKey(X11Window& window, XEvent& event, bool filtered)
{
  const Window id = window.window();
  // Text that an input method composed arrives as a press without a key.
  if (event.xkey.keycode == 0) {
    if (event.type == KeyPress) {
      const std::string text = m_keyboard.text(event.xkey, window.inputContext());
      if (!text.empty())
        window.events().windowText(text);
    }
    return;
  }
  const tKeyStroke stroke = m_keyboard.stroke(event.xkey);
  window.events().windowKey(stroke);
  // The report may have destroyed the window, so its id is looked up again before the window is
  // used further.
  if (event.type != KeyPress || windowOf(id) != &window)
    return;
  KeySym symbol = NoSymbol;
  char ignored[8];
  XLookupString(&event.xkey, ignored, sizeof ignored, &symbol, nullptr);
  // A dead key reports the character it would add and types nothing itself.
  if (symbol >= KeySymbol::DeadFirst && symbol <= KeySymbol::DeadLast) {
    if (const uint32_t character = KeySymbol::deadKeyCharacter(uint32_t(symbol)))
      window.events().windowDeadKey(Orbis::utf8(character));
    return;
  }
  // Alt (and Ctrl) shortcuts type nothing.
  if (filtered || (event.xkey.state & (Mod1Mask | ControlMask)) != 0)
    return;
  const std::string text = m_keyboard.text(event.xkey, window.inputContext());
  // One event per character.
  size_t start = 0;
  // UTF-8 continuation bytes (10xxxxxx) stay with their lead byte, so é, the bytes C3 A9, goes out
  // as one piece. The loop stops as soon as a report closes the window.
  while (start < text.size() && windowOf(id) == &window) {
    size_t end = start + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
      ++end;
    window.events().windowText(std::string_view(text).substr(start, end - start));
    start = end;
  }
}

void X11Platform::dispatch(XEvent& event, bool filtered)
{
  // Only events the input method did not keep reach the child-press handling.
  if (!filtered)
    m_childPresses.handle(event);
  X11Window* window = windowOf(event.xany.window);
  if (!window)
    return;
  // Keys go to handleKey even when filtered, so the stroke is still reported; handleKey then types
  // no text for them.
  if (event.type == KeyPress || event.type == KeyRelease)
    handleKey(*window, event, filtered);
  else if (!filtered)
    window->handle(event);
}

int X11Platform::connectionFd() const
{
  // -1 tells the caller there is nothing to wait on.
  return m_display && !m_connectionLost ? ConnectionNumber(m_display) : -1;
}

void X11Platform::processEvents()
{
  if (!m_display)
    return;
  // A broken connection ends the loop, even with events left.
  while (!m_connectionLost && XPending(m_display) > 0) {
    XEvent event;
    XNextEvent(m_display, &event);
    handleEvent(event);
  }
}

void X11Platform::handleEvent(XEvent& event)
{
  // The input method sees every event first; what it keeps is part of a compose sequence.
  const bool filtered = XFilterEvent(&event, None) == True;
  // The time is recorded before any handler runs, so lastUserTime already covers this event.
  if (event.type == KeyPress || event.type == ButtonPress)
    m_lastUserTime = event.type == KeyPress ? event.xkey.time : event.xbutton.time;
  // The clipboard gets selection events first, then the drag selection; a claim by either stops
  // further handling.
  if (m_clipboard && m_clipboard->handle(event))
    return;
  if (m_dragSelection && m_dragSelection->handle(event))
    return;
  if (m_randrEventBase >= 0 && event.type == m_randrEventBase + RRScreenChangeNotify) {
    // Xlib's cached screen size is updated before the change is reported.
    XRRUpdateConfiguration(&event);
    reportDisplayChanged();
  } else if (m_keyboard.isLayoutChange(event)) {
    reportKeyboardLayoutChanged();
  } else if (event.type == PropertyNotify && event.xproperty.window == DefaultRootWindow(m_display)) {
    if (event.xproperty.atom == XA_RESOURCE_MANAGER)
      resourcesChanged();
  } else if (event.type == GenericEvent && event.xcookie.extension == m_xinputOpcode) {
    handleRawMotion(event);
  } else {
    dispatch(event, filtered);
  }
}

uint32_t X11Platform::runDrag(std::shared_ptr<const DirectDataObject> data, uint32_t allowedEffects,
                              const tDragImage* image, bool& cancelled)
{
  cancelled = false;
  if (!m_display)
    return 0;
  // The drag source feeds every event it reads back through handleEvent, so windows keep working
  // during the drag.
  X11DragSource source(*this, [this](XEvent& event) { handleEvent(event); });
  return source.run(std::move(data), allowedEffects, image, cancelled);
}

std::vector<long> X11Platform::cardinals(Window window, const char* property, Atom type) const
{
  std::vector<long> values;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // At most 4096 values are read. The list is empty when the property is missing, of another type,
  // or not 32-bit.
  if (XGetWindowProperty(m_display, window, atom(property), 0, 4096, False, type, &actualType, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (actualType == type && format == 32) {
      const auto* longs = reinterpret_cast<const long*>(data); // format 32 arrives as longs
      values.assign(longs, longs + count);
    }
    XFree(data);
  }
  return values;
}

std::vector<tMonitor> X11Platform::monitors()
{
  std::vector<tMonitor> result;
  if (!m_display)
    return result;
  const Window root = DefaultRootWindow(m_display);

  // The work area of the current desktop, intersected with each monitor.
  std::optional<Rect> workArea;
  const auto area = cardinals(root, "_NET_WORKAREA", XA_CARDINAL);
  const auto current = cardinals(root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  // Without _NET_CURRENT_DESKTOP the first desktop is used; desktop 2, for example, needs at least
  // 12 values.
  const size_t desktopIndex = current.empty() ? 0 : static_cast<size_t>(current[0]);
  if (area.size() >= 4 * (desktopIndex + 1)) {
    const long* r = &area[4 * desktopIndex];
    workArea = Rect::fromSize(int32_t(r[0]), int32_t(r[1]), int32_t(r[2]), int32_t(r[3]));
  }

  if (m_randrEventBase >= 0) {
    int count = 0;
    XRRMonitorInfo* infos = XRRGetMonitors(m_display, root, True, &count);
    for (int i = 0; infos && i < count; ++i) {
      const Rect monitor = Rect::fromSize(infos[i].x, infos[i].y, infos[i].width, infos[i].height);
      Rect work = workArea ? monitor.intersected(*workArea) : monitor;
      // A monitor entirely outside the work area keeps its full rectangle as work area.
      if (work.isEmpty())
        work = monitor;
      result.push_back({monitor, work});
    }
    if (infos)
      XRRFreeMonitors(infos);
  }
  return result;
}

tDesktop X11Platform::desktop()
{
  tDesktop result;
  if (!m_display)
    return result;
  const int screen = DefaultScreen(m_display);
  // The whole screen starting at 0, 0; the work area is the first desktop's, when the window
  // manager publishes one.
  result.desktop = {0, 0, DisplayWidth(m_display, screen), DisplayHeight(m_display, screen)};
  const auto area = cardinals(DefaultRootWindow(m_display), "_NET_WORKAREA", XA_CARDINAL);
  if (area.size() >= 4)
    result.systemWorkArea = Rect::fromSize(int32_t(area[0]), int32_t(area[1]), int32_t(area[2]), int32_t(area[3]));
  return result;
}

std::string X11Platform::windowTitle(Window window)
{
  std::string title;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The UTF-8 _NET_WM_NAME is preferred; the older name is read only when that one is missing or
  // empty.
  const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
  if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False), 0, 512, False, utf8,
                         &actualType, &format, &count, &after, &data) == Success &&
      data) {
    if (actualType == utf8 && format == 8)
      title.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(m_display, window, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

bool X11Platform::activateWindowWithTitlePrefix(std::string_view prefix)
{
  if (!m_display)
    return false;
  const Window root = DefaultRootWindow(m_display);
  std::vector<long> windows = cardinals(root, "_NET_CLIENT_LIST", XA_WINDOW);
  if (windows.empty()) {
    // Without a window manager's list, walk the root's children.
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_display, root, &rootReturn, &parent, &children, &count) && children) {
      windows.assign(children, children + count);
      XFree(children);
    }
  }
  for (const long id : windows) {
    const auto window = static_cast<Window>(id);
    const std::string title = windowTitle(window);
    // Windows whose title does not start with the prefix are skipped; an empty prefix matches the
    // first window.
    if (title.compare(0, prefix.size(), prefix) != 0 || title.size() < prefix.size())
      continue;
    XMapRaised(m_display, window); // restores a minimised or hidden window
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // the request comes from a pager-like tool acting for the user
    event.xclient.data.l[1] = CurrentTime;
    // The request goes to the root with the substructure masks, where the window manager receives
    // it.
    XSendEvent(m_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_display);
    // Only the first matching window is activated.
    return true;
  }
  return false;
}

std::unique_ptr<IPlatform> createX11Platform()
{
  return std::make_unique<X11Platform>();
}

} // namespace Kelo::Facet::DETAIL
