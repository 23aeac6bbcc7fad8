/*
 * Relative seeks from the closed or failed state are dropped; all other seeks go to doSeek.
 */
#include "orbis/IStorage.h"

namespace Kelo::Orbis {

void IStorage::seek(int64_t offset, int origin)
{
  if (origin == eCurrent && (m_state == eClosed || m_state == eFailed))
    return;
  doSeek(offset, origin);
}

} // namespace Kelo::Orbis
