#pragma once
// A signal that other threads raise to wake the loop. The loop waits on its handle; what the
// handle is belongs to the platform half (an eventfd on Linux).

#include <cstdint>

namespace Kelo::Facet::DETAIL {

class WakeSignal {
public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // What the loop waits on; -1 when the signal could not be made.
  int handle() const { return m_handle; }
  // Adds one to the counter; safe from any thread.
  void signal();
  // Reads and clears the counter; 0 when it was not signalled.
  uint64_t drain();

private:
  int m_handle;
};

} // namespace Kelo::Facet::DETAIL
