#include "bridge2/linux/WriterPreferringLock.h"

namespace Kelo::Bridge2::DETAIL {

WriterPreferringLock::WriterPreferringLock()
{
  pthread_rwlockattr_t attributes;
  pthread_rwlockattr_init(&attributes);
  // glibc's default prefers readers; the non-recursive writer preference is the one that holds
  // new readers back while a writer waits.
  pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  pthread_rwlock_init(&m_lock, &attributes);
  pthread_rwlockattr_destroy(&attributes);
}

WriterPreferringLock::~WriterPreferringLock()
{
  pthread_rwlock_destroy(&m_lock);
}

void WriterPreferringLock::lock_shared()
{
  pthread_rwlock_rdlock(&m_lock);
}

void WriterPreferringLock::unlock_shared()
{
  pthread_rwlock_unlock(&m_lock);
}

void WriterPreferringLock::lock()
{
  pthread_rwlock_wrlock(&m_lock);
}

void WriterPreferringLock::unlock()
{
  pthread_rwlock_unlock(&m_lock);
}

} // namespace Kelo::Bridge2::DETAIL
