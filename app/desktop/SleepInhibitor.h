#pragma once
// Keeps the machine awake while a unit is being written: a lock that asks the system's session
// manager to hold back sleep, shutdown and the lid switch. Having none is never an error: the
// update goes on without it.
//
// It may wait up to about two seconds for the session manager, so it belongs on a worker thread.
// One thread at a time uses an inhibitor.

#include <memory>
#include <string>

namespace Kelo {

class SleepInhibitor {
public:
  class OSImpl;

  SleepInhibitor();
  // Releases the lock when held.
  ~SleepInhibitor();
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  // Asks for the lock in the name of program `who`, giving `reason` (both shown to the user by
  // the desktop). True when the lock is held; already held: true without asking again. No system
  // bus, no session manager or a refusal: false, with one line in the debug output the first
  // time in the process.
  bool acquire(const std::string& who, const std::string& reason);
  // Gives the lock back; nothing happens when none is held.
  void release();
  bool held() const;

private:
  std::unique_ptr<OSImpl> m_impl;
};

} // namespace Kelo
