#pragma once
// A readers-writer lock on which a waiting writer holds back new readers, so a thread that needs
// exclusive access is not starved by a stream of readers.

#include <pthread.h>

namespace Kelo::Bridge2::DETAIL {

class WriterPreferringLock {
public:
  WriterPreferringLock();
  ~WriterPreferringLock();
  WriterPreferringLock(const WriterPreferringLock&) = delete;
  WriterPreferringLock& operator=(const WriterPreferringLock&) = delete;

  // Kept: the names std::shared_lock and std::unique_lock call, which no code here names itself.
  void lock_shared();
  void unlock_shared();
  void lock();
  void unlock();

private:
  pthread_rwlock_t m_lock;
};

} // namespace Kelo::Bridge2::DETAIL
