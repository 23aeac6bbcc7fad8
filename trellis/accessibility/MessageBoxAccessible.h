#pragma once
// A message box while it is shown: a dialog (an alert when it warns of an error or a danger)
// named by its caption, its text as a label and one push button per answer, the default one
// focused. The box answers to its own keys and pointer only, so its buttons perform no action
// from here, and its place on the screen is not known here.

#include "trellis/accessibility/AccessibleTopLevel.h"

#include "orbis/MessageBox.h"

namespace Kelo::Trellis {

class MessageBoxAccessible : public AccessibleTopLevel {
public:
  explicit MessageBoxAccessible(const Orbis::tMessageBoxRequest& request);

  bool performAction(uint32_t /*id*/, size_t /*index*/) override { return false; }
  Facet::Point toScreen(Facet::Point client) const override { return client; }
};

} // namespace Kelo::Trellis
