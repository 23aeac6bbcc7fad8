#pragma once
// Keeps two of our programs (the window, vtr-flash) from updating one unit at once: a lock per
// serial number in the user's private runtime folder, held for a whole update session, so that
// the gap while the unit switches into update mode is covered too. The kernel gives the lock back
// when the process ends, however it ends.

#include <string>

namespace Kelo {

class UnitLock {
public:
  enum class eResult {
    eHeld,        // this process holds it now
    eInUse,       // another session holds it: that unit is being updated
    eUnavailable, // no private runtime folder, or no serial number: nothing to agree on
  };

  UnitLock() = default;
  ~UnitLock() { release(); }
  UnitLock(const UnitLock&) = delete;
  UnitLock& operator=(const UnitLock&) = delete;

  // Never waits.
  eResult acquire(const std::string& serialNumber);
  void release();
  bool held() const { return m_fd >= 0; }

  // The lock file's name: a serial number is the unit's own text, so every character but
  // letters, digits and '-' is written as %XX, and no serial number can name another path.
  static std::string fileName(const std::string& serialNumber);

private:
  int m_fd = -1;
};

} // namespace Kelo
