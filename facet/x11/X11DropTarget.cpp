/*
 * Receives XDND for one native window. The constructor advertises XdndAware on the window, and
 * handle routes its client messages to enter, position, leave and drop. enter records the source,
 * builds an X11DragData from the offered type names and gathers the source's action list. position
 * translates the root point into the window, asks IWindowEvents for an effect and answers with
 * XdndStatus. drop hands the data to windowDropped and answers with XdndFinished. The shared state
 * lives in m_source, m_data and m_overReported, which leave and drop reset.
 */
#include "facet/x11/X11DropTarget.h"

#include "facet/clipboard/ClipBoardFormatHandle.h"
#include "facet/clipboard/ClipBoardWire.h"
#include "facet/dragdrop/DragData.h"
#include "facet/window/NativeWindow.h"
#include "facet/x11/X11Keyboard.h"
#include "facet/x11/X11Platform.h"
#include "facet/x11/XdndProtocol.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Kelo::Facet::DETAIL {

namespace {
// More types than anyone offers; a longer list is cut.
constexpr size_t kMaximumTypes = 256;
} // namespace

// The data of a drag from XDND: its formats from the offered type names, its content read from
// XdndSelection within the selection's wait limit.
class X11DragData : public DragData {
public:
  // Each name is tried as a wire target first, then as a registered format name. Names giving 0
  // and repeats are dropped, so the list keeps the order of first offering.
  X11DragData(X11Platform& platform, const std::vector<std::string>& typeNames) : m_platform(platform)
  {
    for (const std::string& name : typeNames) {
      uint32_t format = formatOfTarget(name);
      if (format == 0)
        format = ClipBoardFormatHandle::lookup(name);
      if (format != 0 && std::find(m_formats.begin(), m_formats.end(), format) == m_formats.end())
        m_formats.push_back(format);
    }
  }
  std::vector<uint32_t> formats() const override { return m_formats; }
  // Formats not offered fail without asking the selection. Others are requested from XdndSelection
  // at the moment of the call.
  bool getData(ClipBoardFormat& format) override
  {
    if (!hasFormat(format.number()))
      return false;
    ClipBoardMedium medium;
    return m_platform.dragSelection().request(format.number(), medium) && format.readFromMedium(medium);
  }

private:
  X11Platform& m_platform;
  std::vector<uint32_t> m_formats;
};

X11DropTarget::X11DropTarget(X11Platform& platform, Window window, IWindowEvents& events)
    : m_platform(platform), m_display(platform.display()), m_window(window), m_events(events)
{
  const long version = kXdndVersion;
  XChangeProperty(m_display, m_window, m_platform.atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

X11DropTarget::~X11DropTarget() = default;

// The modifiers are read from the pointer state at the time of the call, because XDND messages do
// not carry them.
uint32_t X11DropTarget::modifiers() const
{
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int state = 0;
  XQueryPointer(m_display, m_window, &root, &child, &rootX, &rootY, &x, &y, &state);
  return X11Keyboard::modifiersOf(state);
}

bool X11DropTarget::handle(const XClientMessageEvent& message)
{
  const Atom type = message.message_type;
  if (type == m_platform.atom("XdndEnter"))
    enter(message);
  else if (type == m_platform.atom("XdndPosition"))
    position(message);
  else if (type == m_platform.atom("XdndLeave")) {
    // A leave from any window other than the current source is ignored, though it still counts as
    // handled.
    if (Window(message.data.l[0]) == m_source)
      leave();
  } else if (type == m_platform.atom("XdndDrop"))
    drop(message);
  else
    return false;
  return true;
}

void X11DropTarget::enter(const XClientMessageEvent& message)
{
  // A new enter while a drag is current first ends that drag as if it had left.
  if (m_source != None)
    leave();
  // The protocol version sits in the top byte of data.l[1]. When it is too old, m_source stays
  // None, so the following positions and drops are ignored.
  const long version = (message.data.l[1] >> 24) & 0xFF;
  if (version < kXdndOldestVersion)
    return;
  m_source = Window(message.data.l[0]);
  std::vector<Atom> types;
  // Bit 0 set means more than three types: the list is read from the source's XdndTypeList, cut at
  // kMaximumTypes. Otherwise up to three types come in data.l[2..4].
  if (message.data.l[1] & 1) {
    types = atomList(m_display, m_source, m_platform.atom("XdndTypeList"), kMaximumTypes);
  } else {
    for (int i = 2; i <= 4; ++i)
      if (message.data.l[i] != None)
        types.push_back(Atom(message.data.l[i]));
  }
  std::vector<std::string> names;
  for (const Atom atom : types) {
    if (char* name = XGetAtomName(m_display, atom)) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  m_data = std::make_unique<X11DragData>(m_platform, names);
  m_actionList = 0;
  for (const Atom action : atomList(m_display, m_source, m_platform.atom("XdndActionList"), 16))
    m_actionList |= effectOfXdndAction(m_platform, action);
  m_overReported = false;
}

void X11DropTarget::position(const XClientMessageEvent& message)
{
  const Window source = Window(message.data.l[0]);
  if (source != m_source || !m_data)
    return;
  // The root x is in the high 16 bits and y in the low 16. For example, 0x00640032 gives x = 100
  // and y = 50.
  const int rootX = int((message.data.l[2] >> 16) & 0xFFFF);
  const int rootY = int(message.data.l[2] & 0xFFFF);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(m_display, DefaultRootWindow(m_display), m_window, rootX, rootY, &x, &y, &child);
  m_x = x;
  m_y = y;
  // The action the source proposes in this message is combined with every action from its
  // XdndActionList.
  m_allowed = effectOfXdndAction(m_platform, Atom(message.data.l[4])) | m_actionList;
  m_overReported = true;
  // The reply uses local copies, so nothing is read from members after windowDragOver returns.
  const Window window = m_window;
  Display* display = m_display;
  const Atom status = m_platform.atom("XdndStatus");
  X11Platform& platform = m_platform;
  const uint32_t effect = m_events.windowDragOver(*m_data, x, y, modifiers(), m_allowed);
  // Bit 1: send positions even inside this window, so each move is reported.
  sendXdndMessage(display, source, status, long(window), (effect != 0 ? 1 : 0) | 2, 0, 0,
                  long(xdndActionOf(platform, effect)));
}

void X11DropTarget::leave()
{
  // windowDragLeft is sent only when a position was reported, so an enter with no move stays
  // silent.
  const bool reported = m_overReported;
  m_source = None;
  m_overReported = false;
  if (reported)
    m_events.windowDragLeft();
  m_data.reset();
}

void X11DropTarget::drop(const XClientMessageEvent& message)
{
  const Window source = Window(message.data.l[0]);
  if (source != m_source || !m_data)
    return;
  // The data must outlive the report even if the window goes with it.
  std::unique_ptr<X11DragData> data = std::move(m_data);
  m_source = None;
  // A drop before any position skips windowDropped and answers XdndFinished with effect 0.
  const bool reported = std::exchange(m_overReported, false);
  const Window window = m_window;
  Display* display = m_display;
  X11Platform& platform = m_platform;
  const uint32_t effect = reported ? m_events.windowDropped(*data, m_x, m_y, modifiers(), m_allowed) : 0;
  sendXdndMessage(display, source, platform.atom("XdndFinished"), long(window), effect != 0 ? 1 : 0,
                  long(xdndActionOf(platform, effect)), 0, 0);
}

} // namespace Kelo::Facet::DETAIL
