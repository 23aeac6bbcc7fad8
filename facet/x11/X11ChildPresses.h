#pragma once
// Presses in child windows reported to the window they sit in: the X counterpart of a parent
// being told that a child was clicked. Children this program created are ours already; another
// program's window gets ButtonPress selected by us as well, which X refuses when its owner
// selects presses itself (only one client may), so such a child cannot be watched.

#include <X11/Xlib.h>

#include <unordered_map>

namespace Kelo::Facet::DETAIL {

class X11Platform;

class X11ChildPresses {
public:
  explicit X11ChildPresses(X11Platform& platform) : m_platform(platform) {}

  // Reports presses in `child` to the X11Window `parent`; false when the child's presses cannot
  // be seen by this program.
  bool watch(Window child, Window parent);
  void unwatch(Window child);
  bool watched(Window child) const { return m_parents.count(child) != 0; }
  // Before the event's own handling: a press in a watched child goes to its parent's
  // windowChildButtonPressed (which may destroy windows); a watched foreign child's destruction
  // ends its watch. Never consumes the event.
  void handle(const XEvent& event);

private:
  struct tWatch {
    Window parent;
    bool foreign; // not a window of this program: our selection on it is undone at the end
  };
  X11Platform& m_platform;
  std::unordered_map<Window, tWatch> m_parents;
};

} // namespace Kelo::Facet::DETAIL
