#pragma once
// The process-wide list of style error listeners: the only channel through which style sheet
// and resource lookup problems become visible. The list starts empty.

#include <cstdint>
#include <functional>
#include <string>

namespace Kelo::Trellis {

using StyleErrorListener = std::function<void(const std::string& text)>;

// Returns a handle for removal; listeners are called in the order they were added.
uint64_t addStyleErrorListener(StyleErrorListener listener);
// Returns false when no listener has this handle.
bool removeStyleErrorListener(uint64_t handle);
// Passes the text to every registered listener. A listener may add or remove listeners; the
// change takes effect at the next notification.
void notifyStyleErrorListeners(const std::string& text);

} // namespace Kelo::Trellis
