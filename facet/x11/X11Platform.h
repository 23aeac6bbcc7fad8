#pragma once
// The X11 platform: one display connection, monitors from XRandR with work areas from
// _NET_WORKAREA, and window activation through the window manager (_NET_ACTIVE_WINDOW).

#include "facet/Platform.h"

#include <X11/Xlib.h>

namespace Kelo::Facet::DETAIL {

class X11Platform : public IPlatform {
public:
  ~X11Platform() override;

  const char* name() const override { return "x11"; }
  bool open() override;
  int connectionFd() const override;
  void processEvents() override;
  std::vector<tMonitor> monitors() override;
  tDesktop desktop() override;
  bool activateWindowWithTitlePrefix(std::string_view prefix) override;

  Display* display() const { return m_display; }

private:
  std::vector<long> cardinals(Window window, const char* property, Atom type);
  std::string windowTitle(Window window);

  Display* m_display = nullptr;
  int m_randrEventBase = -1;
};

} // namespace Kelo::Facet::DETAIL
