#pragma once
// File dialogs through the desktop portal's file chooser on the session bus. Each dialog opens
// its own bus connection, listens for the Response of the request path it predicts, calls
// OpenFile (open, and folder with "directory") or SaveFile, and waits for the answer while the
// display keeps being served.
//
// Limits: the bus must greet within `connect`; the portal must take the call within `reply`
// (long enough for the bus to start a portal that is not running yet); then a person has
// `dialog` to choose. A cancel, an error reply, a portal that leaves the bus or a broken
// connection end the wait at once. When the dialog limit passes, the request is closed.

#include "facet/filedialog/FileDialogPlatform.h"
#include "facet/linux/SessionBus.h"

#include <chrono>
#include <functional>
#include <string>

namespace Kelo::Facet::DETAIL {

struct tPortalLimits {
  std::chrono::milliseconds connect{2000};
  std::chrono::milliseconds reply{10000};
  std::chrono::milliseconds dialog{std::chrono::hours(1)};
};

class PortalFileChooser : public IFileDialogPlatform {
public:
  // The portal's name for an owner's native window ("x11:1a00007"); empty for none.
  using ParentWindowName = std::function<std::string(uintptr_t ownerHandle)>;

  // `busAddress` empty: the user's session bus.
  PortalFileChooser(ParentWindowName parentWindowName, tBusWaitHooks hooks, std::string busAddress = {},
                    tPortalLimits limits = tPortalLimits());

  bool run(const tFileDialogQuery& query, tFileDialogAnswer& answer) override;

private:
  ParentWindowName m_parentWindowName;
  tBusWaitHooks m_hooks;
  std::string m_busAddress;
  tPortalLimits m_limits;
  unsigned m_requests = 0;
};

} // namespace Kelo::Facet::DETAIL
