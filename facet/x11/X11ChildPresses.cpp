/*
 * Keeps a map from watched child windows to the X11Window parent that hears their presses. watch
 * selects ButtonPress and StructureNotify on another client's child under an error trap, and
 * records whether the child is foreign. handle, fed each event, forwards a watched child's press
 * as a button and modifiers to its parent, and drops a foreign child's entry when it is destroyed.
 * unwatch clears our selection on foreign children.
 */
#include "facet/x11/X11ChildPresses.h"

#include "facet/x11/X11Keyboard.h"
#include "facet/x11/X11Platform.h"
#include "facet/x11/X11Window.h"

namespace Kelo::Facet::DETAIL {

bool X11ChildPresses::watch(Window child, Window parent)
{
  if (child == None || parent == None)
    return false;
  const bool foreign = m_platform.windowOf(child) == nullptr;
  // Only the first watch of a foreign child selects input; watching it again just replaces the
  // recorded parent.
  if (foreign && m_parents.count(child) == 0) {
    // Selecting on another client's window replaces only our own selection on it.
    m_platform.beginErrorTrap();
    XSelectInput(m_platform.display(), child, ButtonPressMask | StructureNotifyMask);
    if (!m_platform.endErrorTrap())
      return false;
  }
  // Children of this program are recorded with foreign false and nothing is selected on them.
  m_parents[child] = {parent, foreign};
  return true;
}

void X11ChildPresses::unwatch(Window child)
{
  const auto found = m_parents.find(child);
  if (found == m_parents.end())
    return;
  if (found->second.foreign) {
    XSelectInput(m_platform.display(), child, NoEventMask);
    XFlush(m_platform.display());
  }
  m_parents.erase(found);
}

void X11ChildPresses::handle(const XEvent& event)
{
  const auto found = m_parents.find(event.xany.window);
  if (found == m_parents.end())
    return;
  // Entries for this program's own children survive their destruction; only unwatch removes them.
  if (event.type == DestroyNotify && event.xdestroywindow.window == event.xany.window) {
    if (found->second.foreign)
      m_parents.erase(found);
    return;
  }
  if (event.type != ButtonPress)
    return;
  const int button = X11Window::facetButtonOf(event.xbutton.button);
  X11Window* parent = m_platform.windowOf(found->second.parent);
  // Buttons that facetButtonOf maps to 0, and parents no longer known to the platform, are
  // ignored.
  if (button != 0 && parent)
    parent->events().windowChildButtonPressed(button, X11Keyboard::modifiersOf(event.xbutton.state));
}

} // namespace Kelo::Facet::DETAIL
