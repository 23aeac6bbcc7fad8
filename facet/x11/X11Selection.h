#pragma once
// Data on an X selection: CLIPBOARD for the clipboard, XdndSelection for drags. A hidden window
// owns the selection while this program offers data and answers SelectionRequest from the loop (TARGETS, TIMESTAMP and
// the targets of the offered formats); data larger than one request goes in INCR steps. Reading converts the selection
// to our window's property and waits for the answer (and each INCR step) within the wait limit. The object works on any
// display connection, so that tests can run an owner and a reader on two connections.

#include "facet/clipboard/ClipboardPlatform.h"

#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace Kelo::Facet::DETAIL {

class X11Selection : public IClipboardPlatform {
public:
  static constexpr int kDefaultWaitMilliseconds = 2000;
  // Larger transfers are refused when read.
  static constexpr size_t kMaximumTransferBytes = 64u << 20;

  explicit X11Selection(Display* display, const char* selection = "CLIPBOARD");
  ~X11Selection() override;

  bool offer(std::shared_ptr<const DirectDataObject> data) override;
  bool request(uint32_t format, ClipBoardMedium& medium) override;

  // Handles an event meant for the clipboard (a request, the loss of ownership, an INCR step);
  // false for every other event.
  bool handle(const XEvent& event);

  Window window() const { return m_window; }
  // The limit for each answer of another program (and each INCR step).
  void setWaitLimit(int milliseconds) { m_waitMilliseconds = milliseconds; }
  // Bytes above this go in INCR steps of this size.
  size_t chunkBytes() const { return m_chunkBytes; }
  bool ownsClipboard() const;
  // Gives the selection up (if owned) and drops the data.
  void withdraw();

private:
  struct tOutgoing {
    Window requestor;
    Atom property;
    Atom type;
    std::string bytes;
    size_t offset;
    std::chrono::steady_clock::time_point lastStep;
  };

  Atom atom(const char* name);
  std::string atomName(Atom atom);
  // Waits for the first event the predicate takes, within the limit.
  bool waitFor(bool (*matches)(const XEvent&, const void*), const void* context, XEvent& event);
  Time serverTime();
  void answer(const XSelectionRequestEvent& request);
  // Writes the target to the requestor's property; false when it is not offered.
  bool writeTarget(Window requestor, Atom property, Atom target);
  void sendStep(tOutgoing& transfer);
  // The next INCR step of the transfer whose property was deleted; false when none is.
  bool continueTransfers(const XPropertyEvent& event);
  // The whole property of our window, deleted after reading; false when it does not exist.
  bool takeProperty(Atom property, Atom& type, std::string& bytes);
  bool receive(Atom target, std::string& bytes);

  Display* m_display;
  Window m_window = 0;
  Atom m_clipboard;
  Atom m_transferProperty;
  std::shared_ptr<const DirectDataObject> m_data;
  Time m_ownedSince = 0;
  std::vector<tOutgoing> m_outgoing;
  std::map<Atom, std::string> m_atomNames;
  size_t m_chunkBytes;
  int m_waitMilliseconds = kDefaultWaitMilliseconds;
};

} // namespace Kelo::Facet::DETAIL
