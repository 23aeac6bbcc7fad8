#include "facet/x11/X11Platform.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>
#include <string>

namespace Kelo::Facet::DETAIL {

X11Platform::~X11Platform()
{
  if (m_display)
    XCloseDisplay(m_display);
}

bool X11Platform::open()
{
  if (m_display)
    return true;
  m_display = XOpenDisplay(nullptr);
  if (!m_display)
    return false;
  int errorBase = 0;
  if (XRRQueryExtension(m_display, &m_randrEventBase, &errorBase))
    XRRSelectInput(m_display, DefaultRootWindow(m_display), RRScreenChangeNotifyMask);
  else
    m_randrEventBase = -1;
  return true;
}

int X11Platform::connectionFd() const
{
  return m_display ? ConnectionNumber(m_display) : -1;
}

void X11Platform::processEvents()
{
  if (!m_display)
    return;
  while (XPending(m_display) > 0) {
    XEvent event;
    XNextEvent(m_display, &event);
    if (m_randrEventBase >= 0 && event.type == m_randrEventBase + RRScreenChangeNotify) {
      XRRUpdateConfiguration(&event);
      reportDisplayChanged();
    }
  }
}

std::vector<long> X11Platform::cardinals(Window window, const char* property, Atom type)
{
  std::vector<long> values;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(m_display, property, False);
  if (XGetWindowProperty(m_display, window, atom, 0, 4096, False, type, &actualType, &format, &count, &after,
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
    XSendEvent(m_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_display);
    return true;
  }
  return false;
}

std::unique_ptr<IPlatform> createX11Platform()
{
  return std::make_unique<X11Platform>();
}

} // namespace Kelo::Facet::DETAIL
