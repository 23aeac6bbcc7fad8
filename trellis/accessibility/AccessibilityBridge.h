#pragma once
// The contract between the accessible model and the platform half that speaks the desktop's
// accessibility protocol. The model calls it on the user-interface thread only; the bridge
// answers the protocol's questions from AccessibleApplication's objects, on the same thread.

#include "trellis/accessibility/AccessibleChange.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelo::Trellis {

class AccessibleApplication;

class IAccessibilityBridge {
public:
  virtual ~IAccessibilityBridge() = default;

  // Whether assistive technology can reach the objects now (the bridge is registered); while it
  // is not, the model need not be kept up to date.
  virtual bool serving() const = 0;
  // A top-level object came as the application's child `index`, or went from there.
  virtual void topLevelAdded(uint32_t id, int32_t index) = 0;
  virtual void topLevelRemoved(uint32_t id, int32_t index) = 0;
  // What changed in the objects since the last report. Sends nothing that nobody listens for.
  virtual void changed(const std::vector<tAccessibleChange>& changes) = 0;
};

// The platform's bridge, which starts connecting at once without waiting for anything; null when
// the platform has none. Defined by the platform half.
std::unique_ptr<IAccessibilityBridge> createAccessibilityBridge(AccessibleApplication& application);

} // namespace Kelo::Trellis
