/*
 * Forwards each operation to an owned inner MemoryStorage attached read-only, then copies the
 * inner mode and state into this storage so callers see them.
 */
#include "orbis/ResourceStorage.h"

namespace Kelo::Orbis {

bool ResourceStorage::attach(const void* data, size_t size)
{
  // The inner storage is replaced only after a successful attach, so a null pointer leaves any
  // current attachment open.
  auto inner = std::make_unique<MemoryStorage>();
  if (!inner->attach(data, size))
    return false;
  m_inner = std::move(inner);
  copyInnerState();
  return true;
}

void ResourceStorage::close()
{
  m_inner.reset();
  m_mode = eClosedMode;
  m_state = eClosed;
}

void ResourceStorage::copyInnerState()
{
  m_mode = m_inner ? m_inner->mode() : eClosedMode;
  m_state = m_inner ? m_inner->state() : eClosed;
}

size_t ResourceStorage::read(void* destination, size_t count)
{
  if (!m_inner)
    return 0;
  const size_t done = m_inner->read(destination, count);
  copyInnerState();
  return done;
}

size_t ResourceStorage::write(const void* source, size_t count)
{
  if (!m_inner)
    return 0;
  const size_t done = m_inner->write(source, count);
  copyInnerState();
  return done;
}

int64_t ResourceStorage::doTell()
{
  // Without an inner storage, tell reports -1, as MemoryStorage does when closed.
  if (!m_inner)
    return -1;
  const int64_t position = m_inner->tell();
  copyInnerState();
  return position;
}

void ResourceStorage::doSeek(int64_t offset, int origin)
{
  if (!m_inner)
    return;
  m_inner->seek(offset, origin);
  copyInnerState();
}

} // namespace Kelo::Orbis
