/*
 * Converts between drag effect bits and XDND action atoms, sends XDND client messages and reads
 * atom lists from window properties. xdndActionOf and effectOfXdndAction are the two directions of
 * one mapping. sendXdndMessage builds a 32-bit client message of five longs and flushes it at
 * once. atomList answers an empty vector when the property is missing or has the wrong type or
 * format.
 */
#include "facet/x11/XdndProtocol.h"

#include "facet/dragdrop/DragRecord.h"
#include "facet/x11/X11Platform.h"

#include <X11/Xatom.h>

namespace Kelo::Facet::DETAIL {

Atom xdndActionOf(X11Platform& platform, uint32_t effect)
{
  // Copy is tried before move and move before link, so an effect holding both Copy and Move gives
  // XdndActionCopy.
  if (effect & DragEffect::Copy)
    return platform.atom("XdndActionCopy");
  if (effect & DragEffect::Move)
    return platform.atom("XdndActionMove");
  if (effect & DragEffect::Link)
    return platform.atom("XdndActionLink");
  return None;
}

uint32_t effectOfXdndAction(X11Platform& platform, Atom action)
{
  if (action == None)
    return DragEffect::NoEffect;
  if (action == platform.atom("XdndActionCopy"))
    return DragEffect::Copy;
  if (action == platform.atom("XdndActionMove"))
    return DragEffect::Move;
  if (action == platform.atom("XdndActionLink"))
    return DragEffect::Link;
  // Ask and private actions: the target decides, so a copy is the safe reading.
  return DragEffect::Copy;
}

void sendXdndMessage(Display* display, Window to, Atom type, long l0, long l1, long l2, long l3, long l4)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = to;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  // With an empty event mask and no propagation, the message goes to the client that created the
  // window `to`.
  XSendEvent(display, to, False, NoEventMask, &event);
  XFlush(display);
}

std::vector<Atom> atomList(Display* display, Window window, Atom property, size_t limit)
{
  std::vector<Atom> atoms;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so `limit` caps the number of atoms read; delete is
  // False, so the property stays on the window.
  if (XGetWindowProperty(display, window, property, 0, long(limit), False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (type == XA_ATOM && format == 32) {
      // For format 32, Xlib returns the items as C longs, the same width as Atom, so the buffer
      // can be read as Atoms directly.
      const auto* values = reinterpret_cast<const Atom*>(data);
      atoms.assign(values, values + count);
    }
    XFree(data);
  }
  return atoms;
}

} // namespace Kelo::Facet::DETAIL
