#pragma once
// What a program adds to the description of its own widgets: the accessibility model describes
// every widget from its kind, text and states, then hands the record to the describer registered
// for the window's root widget, which may name, re-role, give a value or hide it (role eNone).

#include "trellis/accessibility/AccessibleNode.h"

#include <functional>
#include <memory>

namespace Kelo::Trellis {

class Widget;

using AccessibleDescriber = std::function<void(const Widget& widget, tAccessibleNode& node)>;

// Registers the describer for the tree under `root` (an empty one removes it). User-interface
// thread only.
void setAccessibleDescriber(const std::shared_ptr<Widget>& root, AccessibleDescriber describer);
// The describer registered for `root`, or null.
const AccessibleDescriber* findAccessibleDescriber(const Widget* root);

} // namespace Kelo::Trellis
