/*
 * Puts data on an X selection and reads it back through a hidden input-only window. On the owning
 * side, offer claims the selection at a server timestamp. handle then passes each SelectionRequest
 * to answer, which calls writeTarget, and passes each PropertyDelete on a requestor's window to
 * continueTransfers, which sends the INCR steps queued in m_outgoing. On the reading side, request
 * tries targets one by one through receive, which converts the selection into m_transferProperty
 * and assembles the result with takeProperty. Every wait goes through waitFor, which takes only
 * the matching event out of the queue and gives up after m_waitMilliseconds.
 */
#include "facet/x11/X11Selection.h"

#include "facet/clipboard/ClipBoardWire.h"
#include "facet/clipboard/DirectDataObject.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>

namespace Kelo::Facet::DETAIL {

namespace {
using Clock = std::chrono::steady_clock;

// A requestor that stops taking INCR steps for this long is given up.
constexpr auto kAbandonedTransfer = std::chrono::seconds(30);

struct tPropertyWait {
  Window window;
  Atom property;
};

// Matches a new value, not a deletion, of one property on one window, so that the reader's own
// deletions do not count as steps.
bool isNewValue(const XEvent& event, const void* context)
{
  const auto* wait = static_cast<const tPropertyWait*>(context);
  return event.type == PropertyNotify && event.xproperty.window == wait->window &&
         event.xproperty.atom == wait->property && event.xproperty.state == PropertyNewValue;
}

bool isSelectionNotify(const XEvent& event, const void* context)
{
  return event.type == SelectionNotify && event.xselection.requestor == *static_cast<const Window*>(context);
}

struct tPredicate {
  bool (*matches)(const XEvent&, const void*);
  const void* context;
};

// Adapts a typed predicate and its context to the Bool callback and XPointer argument that
// XCheckIfEvent expects.
Bool predicateThunk(Display*, XEvent* event, XPointer argument)
{
  const auto* predicate = reinterpret_cast<const tPredicate*>(argument);
  return predicate->matches(*event, predicate->context) ? True : False;
}
} // namespace

X11Selection::X11Selection(Display* display, const char* selection) : m_display(display)
{
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  // The 1×1 input-only window sits off screen; PropertyChangeMask brings the PropertyNotify events
  // that serverTime and INCR reading wait for.
  m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                           CWEventMask, &attributes);
  m_clipboard = atom(selection);
  m_transferProperty = atom("KELO_CLIPBOARD_TRANSFER");
  long maximum = XExtendedMaxRequestSize(m_display);
  if (maximum == 0)
    maximum = XMaxRequestSize(m_display);
  // The request size counts 4-byte units and includes the request's own header.
  m_chunkBytes = std::min<size_t>(256u << 10, size_t(maximum) * 4 - 1024);
}

void X11Selection::withdraw()
{
  if (ownsClipboard())
    XSetSelectionOwner(m_display, m_clipboard, None, m_ownedSince);
  m_data.reset();
}

X11Selection::~X11Selection()
{
  withdraw();
  XDestroyWindow(m_display, m_window);
  XFlush(m_display);
}

Atom X11Selection::atom(const char* name)
{
  return XInternAtom(m_display, name, False);
}

std::string X11Selection::atomName(Atom value)
{
  // Results are cached for each atom, including the empty name for None or for a failed lookup, so
  // each atom costs at most one round trip.
  const auto found = m_atomNames.find(value);
  if (found != m_atomNames.end())
    return found->second;
  std::string name;
  if (char* text = value != None ? XGetAtomName(m_display, value) : nullptr) {
    name = text;
    XFree(text);
  }
  m_atomNames.emplace(value, name);
  return name;
}

bool X11Selection::ownsClipboard() const
{
  // The owner is also asked from the server, so that a selection lost without a handled
  // SelectionClear counts as lost.
  return m_data && XGetSelectionOwner(m_display, m_clipboard) == m_window;
}

bool X11Selection::waitFor(bool (*matches)(const XEvent&, const void*), const void* context, XEvent& event)
{
  tPredicate predicate{matches, context};
  const auto deadline = Clock::now() + std::chrono::milliseconds(m_waitMilliseconds);
  XFlush(m_display);
  for (;;) {
    // XCheckIfEvent removes only the matching event, so events meant for the main loop stay queued
    // in order.
    if (XCheckIfEvent(m_display, &event, predicateThunk, reinterpret_cast<XPointer>(&predicate)))
      return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return false;
    pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
    ::poll(&fd, 1, int(std::min<long long>(left, 50)));
    XEventsQueued(m_display, QueuedAfterReading);
  }
}

Time X11Selection::serverTime()
{
  // Appending nothing to a property makes the server report the time of the change.
  const Atom property = atom("KELO_CLIPBOARD_TIME");
  XChangeProperty(m_display, m_window, property, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
  const tPropertyWait wait{m_window, property};
  XEvent event;
  // If no notification arrives within the wait limit, CurrentTime is used for the ownership claim
  // instead.
  return waitFor(isNewValue, &wait, event) ? event.xproperty.time : CurrentTime;
}

bool X11Selection::offer(std::shared_ptr<const DirectDataObject> data)
{
  if (!data)
    return false;
  const Time now = serverTime();
  // The server may refuse the claim, so the owner is read back; on failure the previously offered
  // data stays as it was.
  XSetSelectionOwner(m_display, m_clipboard, m_window, now);
  if (XGetSelectionOwner(m_display, m_clipboard) != m_window)
    return false;
  m_data = std::move(data);
  m_ownedSince = now;
  return true;
}

bool X11Selection::handle(const XEvent& event)
{
  if (event.type == SelectionRequest && event.xselectionrequest.owner == m_window) {
    answer(event.xselectionrequest);
    return true;
  }
  // A SelectionClear on our window is always consumed, but only losing this object's own selection
  // drops the data.
  if (event.type == SelectionClear && event.xselectionclear.window == m_window) {
    if (event.xselectionclear.selection == m_clipboard)
      m_data.reset();
    return true;
  }
  // Property changes on our own window are consumed here, because waitFor takes the ones it needs
  // straight from the queue.
  if (event.type == PropertyNotify && event.xproperty.window == m_window)
    return true;
  if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
    return continueTransfers(event.xproperty);
  return false;
}

void X11Selection::answer(const XSelectionRequestEvent& request)
{
  // Obsolete requestors name no property: the target is the property then.
  const Atom property = request.property != None ? request.property : request.target;
  bool done = false;
  // Requests stamped earlier than the moment ownership was taken are refused, while CurrentTime is
  // accepted; a refusal is sent as a SelectionNotify whose property is None.
  if (request.selection == m_clipboard && m_data && (request.time == CurrentTime || request.time >= m_ownedSince))
    done = writeTarget(request.requestor, property, request.target);
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = m_display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.property = done ? property : None;
  reply.xselection.time = request.time;
  XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
  XFlush(m_display);
}

bool X11Selection::writeTarget(Window requestor, Atom property, Atom target)
{
  if (target == atom("TARGETS")) {
    // The list can contain duplicates when several formats offer the same target name.
    std::vector<Atom> targets{atom("TARGETS"), atom("TIMESTAMP")};
    for (const uint32_t format : m_data->formats())
      for (const std::string& name : offeredTargets(format))
        targets.push_back(atom(name.c_str()));
    XChangeProperty(m_display, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()), int(targets.size()));
    return true;
  }
  if (target == atom("TIMESTAMP")) {
    const long time = long(m_ownedSince);
    XChangeProperty(m_display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return true;
  }
  const std::string name = atomName(target);
  std::string bytes;
  bool found = false;
  for (const uint32_t format : m_data->formats()) {
    // The first offered format whose encoder produces this target wins, in the order formats()
    // returns them.
    if (encodeForTarget(format, *m_data->getData(format), name, bytes)) {
      found = true;
      break;
    }
  }
  if (!found)
    return false;
  if (bytes.size() <= m_chunkBytes) {
    XChangeProperty(m_display, requestor, property, target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    return true;
  }
  // Large data: announce the size; each deletion of the property by the requestor asks for the
  // next step, and an empty step ends the transfer.
  XSelectInput(m_display, requestor, PropertyChangeMask);
  const long size = long(bytes.size());
  XChangeProperty(m_display, requestor, property, atom("INCR"), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&size), 1);
  // A new transfer to the same window and property replaces the unfinished one.
  std::erase_if(m_outgoing, [&](const tOutgoing& t) { return t.requestor == requestor && t.property == property; });
  m_outgoing.push_back({requestor, property, target, std::move(bytes), 0, Clock::now()});
  return true;
}

void X11Selection::sendStep(tOutgoing& transfer)
{
  // Once offset has reached the end, count is 0 and an empty property is written, which marks the
  // end of the transfer.
  const size_t count = std::min(m_chunkBytes, transfer.bytes.size() - transfer.offset);
  XChangeProperty(m_display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(transfer.bytes.data() + transfer.offset), int(count));
  transfer.offset += count;
  transfer.lastStep = Clock::now();
  XFlush(m_display);
}

bool X11Selection::continueTransfers(const XPropertyEvent& event)
{
  bool matched = false;
  const auto now = Clock::now();
  for (auto it = m_outgoing.begin(); it != m_outgoing.end();) {
    if (it->requestor == event.window && it->property == event.atom) {
      matched = true;
      // The step after the last one is empty: it tells the requestor that all has come.
      const bool finished = it->offset == it->bytes.size();
      sendStep(*it);
      if (finished) {
        XSelectInput(m_display, it->requestor, NoEventMask);
        it = m_outgoing.erase(it);
        continue;
      }
    } else if (now - it->lastStep > kAbandonedTransfer) {
      it = m_outgoing.erase(it);
      continue;
    }
    ++it;
  }
  return matched;
}

bool X11Selection::takeProperty(Atom property, Atom& type, std::string& bytes)
{
  bytes.clear();
  type = None;
  long offset = 0;
  for (;;) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length 1 << 16 counts 32-bit units, so each read takes up to 256 KiB, and offset
    // advances in the same units.
    if (XGetWindowProperty(m_display, m_window, property, offset, 1 << 16, False, AnyPropertyType, &actualType, &format,
                           &count, &after, &data) != Success)
      return false;
    if (actualType == None) {
      if (data)
        XFree(data);
      // A property missing on the first read means there was nothing to take; missing later means
      // it disappeared between reads.
      return offset != 0;
    }
    type = actualType;
    // Items of format 32 arrive as longs.
    const size_t itemBytes = format == 32 ? sizeof(long) : size_t(format / 8);
    if (data)
      bytes.append(reinterpret_cast<const char*>(data), count * itemBytes);
    if (data)
      XFree(data);
    if (after == 0 || bytes.size() > kMaximumTransferBytes)
      break;
    offset += long(count * size_t(format) / 32);
  }
  // Deleting the property after reading it is what asks an INCR owner for its next step.
  XDeleteProperty(m_display, m_window, property);
  return bytes.size() <= kMaximumTransferBytes;
}

bool X11Selection::receive(Atom target, std::string& bytes)
{
  // Clearing the property first keeps a leftover value from being taken as the answer to this
  // conversion.
  XDeleteProperty(m_display, m_window, m_transferProperty);
  XConvertSelection(m_display, m_clipboard, target, m_transferProperty, m_window, CurrentTime);
  XEvent event;
  if (!waitFor(isSelectionNotify, &m_window, event) || event.xselection.property == None)
    return false;
  Atom type = None;
  if (!takeProperty(m_transferProperty, type, bytes))
    return false;
  if (type != atom("INCR"))
    return true;
  // Our deletion of the INCR property asked for the first step.
  bytes.clear();
  const tPropertyWait wait{m_window, m_transferProperty};
  std::string step;
  for (;;) {
    if (!waitFor(isNewValue, &wait, event))
      return false;
    // A notification of a value we already took finds no property: wait for the next one.
    if (!takeProperty(m_transferProperty, type, step)) {
      // takeProperty leaves step empty when the property is already gone, so that case is waited
      // past, while a failure over the size limit leaves bytes and ends the read.
      if (step.empty())
        continue;
      return false;
    }
    // An empty step exists but holds zero bytes; takeProperty returns true with nothing in it, and
    // that ends the INCR transfer.
    if (step.empty())
      return true;
    bytes += step;
    if (bytes.size() > kMaximumTransferBytes)
      return false;
  }
}

bool X11Selection::request(uint32_t format, ClipBoardMedium& medium)
{
  const Window owner = XGetSelectionOwner(m_display, m_clipboard);
  if (owner == None)
    return false;
  // When this object owns the selection, the data is served from the offer directly instead of
  // waiting on our own event loop.
  if (owner == m_window && m_data)
    return requestFromOffer(*m_data, format, medium);
  // Targets are tried in the order readableTargets gives; a target that arrives but does not
  // decode moves on to the next one.
  for (const std::string& target : readableTargets(format)) {
    std::string bytes;
    if (receive(atom(target.c_str()), bytes) && decodeFromTarget(format, target, bytes, medium))
      return true;
  }
  return false;
}

} // namespace Kelo::Facet::DETAIL
