#pragma once
// The window-system platform behind Facet: X11, or headless (no display; for tests). One
// platform is chosen at Init by KELO_FACET_PLATFORM ("x11" or "headless"; X11 when unset).
// The platform reports to the portable side only through the handlers installed here; it never
// calls application code directly.

#include "facet/Screen.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace Kelo::Facet::DETAIL {

class IPlatform {
public:
  virtual ~IPlatform() = default;

  // "x11" or "headless".
  virtual const char* name() const = 0;
  // Connects to the display; false when there is none to connect to.
  virtual bool open() = 0;
  // The display connection's descriptor that the loop polls, or -1 when there is none.
  virtual int connectionFd() const = 0;
  // Handles every display event already received, without waiting.
  virtual void processEvents() = 0;

  // The monitors with their work areas, in the display's order; may be empty.
  virtual std::vector<tMonitor> monitors() = 0;
  // The desktop, for when no monitor is listed.
  virtual tDesktop desktop() = 0;

  // Brings to the front (restoring it when minimised or hidden) the first top-level window whose
  // title begins with the prefix, compared with regard to case. False when there is none.
  virtual bool activateWindowWithTitlePrefix(std::string_view prefix) = 0;

  // Called from processEvents when the display configuration changed.
  void setDisplayChangedHandler(std::function<void()> handler) { m_displayChanged = std::move(handler); }

protected:
  void reportDisplayChanged()
  {
    if (m_displayChanged)
      m_displayChanged();
  }

private:
  std::function<void()> m_displayChanged;
};

// The platform chosen by the environment (not yet opened).
std::unique_ptr<IPlatform> createPlatform();
std::unique_ptr<IPlatform> createHeadlessPlatform();
std::unique_ptr<IPlatform> createX11Platform();

// The platform that Init opened, or null.
IPlatform* platform();
void setPlatform(std::unique_ptr<IPlatform> platform);

} // namespace Kelo::Facet::DETAIL
