// The child windows of an X11 window by their X ids: watching their presses, their size, and
// resizing them. Only direct children are served, so an id of some other window is refused.
#include "facet/x11/X11ChildPresses.h"
#include "facet/x11/X11Platform.h"
#include "facet/x11/X11Window.h"

namespace Kelo::Facet::DETAIL {

bool X11Window::isChild(Window child) const
{
  if (child == None)
    return false;
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  // Fails (and answers false) for an id that names no window.
  if (!XQueryTree(m_display, child, &root, &parent, &children, &count))
    return false;
  if (children)
    XFree(children);
  return parent == m_window;
}

bool X11Window::watchChildButtons(uintptr_t child, bool watch)
{
  const Window id = Window(child);
  if (!watch) {
    // This program's own children stay watched for as long as they live.
    if (!m_platform.windowOf(id))
      m_platform.childPresses().unwatch(id);
    return true;
  }
  return isChild(id) && m_platform.childPresses().watch(id, m_window);
}

Size X11Window::childSize(uintptr_t child) const
{
  const Window id = Window(child);
  if (!isChild(id))
    return {};
  Window root = None;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(m_display, id, &root, &x, &y, &width, &height, &border, &depth))
    return {};
  return {int32_t(width), int32_t(height)};
}

bool X11Window::resizeChild(uintptr_t child, int32_t width, int32_t height)
{
  const Window id = Window(child);
  if (width < 1 || height < 1 || !isChild(id))
    return false;
  XResizeWindow(m_display, id, unsigned(width), unsigned(height));
  XFlush(m_display);
  return true;
}

} // namespace Kelo::Facet::DETAIL
