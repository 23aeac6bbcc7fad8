/*
 * Implements a byte storage over one buffer, with a position and a state. attach points at caller
 * bytes; create allocates an owned, zero-filled buffer. read and write copy at the position and
 * set the end state when it lands on the size. A write past the end of an owned, growable buffer
 * calls grow, which reallocates; seeks are checked against the current size.
 */
#include "orbis/MemoryStorage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Kelo::Orbis {

bool MemoryStorage::attach(void* data, size_t size)
{
  return attachBytes(static_cast<uint8_t*>(data), size, true);
}

bool MemoryStorage::attach(const void* data, size_t size)
{
  // The buffer is never written through when not writable.
  return attachBytes(static_cast<uint8_t*>(const_cast<void*>(data)), size, false);
}

// Closes first, so a previously owned buffer is freed; close also sets fixed size and clears
// ownership, so attached bytes never grow. A null pointer returns before close and leaves the
// storage as it was.
bool MemoryStorage::attachBytes(uint8_t* data, size_t size, bool writable)
{
  if (data == nullptr)
    return false;
  close();
  m_buffer = data;
  m_size = size;
  m_writable = writable;
  m_mode = eRead;
  m_state = eGood;
  return true;
}

void MemoryStorage::create(size_t size, size_t growthStep, float growthFactor, bool fixedSize)
{
  close();
  m_ownedBuffer = std::make_unique<uint8_t[]>(size);
  m_buffer = m_ownedBuffer.get();
  m_size = size;
  m_owning = true;
  m_writable = true;
  m_fixedSize = fixedSize;
  m_growthStep = growthStep;
  m_growthFactor = growthFactor;
  m_mode = eReadWrite;
  m_state = eGood;
}

void MemoryStorage::close()
{
  m_ownedBuffer.reset();
  m_buffer = nullptr;
  m_size = 0;
  m_position = 0;
  m_owning = false;
  m_writable = false;
  m_fixedSize = true;
  m_growthStep = 0;
  m_growthFactor = 0.0f;
  m_mode = eClosedMode;
  m_state = eClosed;
}

void MemoryStorage::markEndReached()
{
  // Closed and failed states are kept, so a short transfer that ends on the size still reports
  // failure.
  if (m_position == m_size && m_state != eClosed && m_state != eFailed)
    m_state = eEnd;
}

size_t MemoryStorage::read(void* destination, size_t count)
{
  if (!canTransfer())
    return 0;
  // Example: size 10, position 8, count 5 copies 2 bytes, returns 2 and leaves the state failed.
  if (count > m_size - m_position) {
    m_state = eFailed;
    count = m_size - m_position;
  }
  if (count > 0)
    std::memcpy(destination, m_buffer + m_position, count);
  m_position += count;
  markEndReached();
  return count;
}

bool MemoryStorage::grow(size_t required)
{
  if (!m_owning || m_fixedSize)
    return false;
  size_t newSize = 0;
  if (m_growthStep != 0) {
    // Rounds up to a multiple of the step, with the sum checked first so it cannot wrap; step 64
    // and required 100 give 128.
    if (required > std::numeric_limits<size_t>::max() - (m_growthStep - 1))
      return false;
    newSize = (required + m_growthStep - 1) / m_growthStep * m_growthStep;
  } else if (m_growthFactor > 0.0f) {
    double size = static_cast<double>(m_size == 0 ? kFactorGrowthStartSize : m_size);
    while (size < static_cast<double>(required))
      size *= 1.0 + m_growthFactor;
    // A factor too small to move the size would never reach the target.
    newSize = std::max(static_cast<size_t>(std::ceil(size)), required);
  } else {
    return false;
  }

  // The nothrow allocation turns out-of-memory into a false return, and so a short, failed write;
  // the () zero-fills the new bytes.
  auto grown = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[newSize]());
  if (!grown)
    return false;
  std::memcpy(grown.get(), m_buffer, m_position);
  m_ownedBuffer = std::move(grown);
  m_buffer = m_ownedBuffer.get();
  m_size = newSize;
  m_state = eGood;
  return true;
}

size_t MemoryStorage::write(const void* source, size_t count)
{
  if (!canTransfer())
    return 0;
  if (!m_writable) {
    m_state = eFailed;
    return 0;
  }
  if (count > m_size - m_position) {
    // The first test keeps position + count from wrapping; when growth is refused or fails, the
    // write is cut to the space left.
    const bool fits = count <= std::numeric_limits<size_t>::max() - m_position && grow(m_position + count);
    if (!fits) {
      m_state = eFailed;
      count = m_size - m_position;
    }
  }
  if (count > 0)
    std::memcpy(m_buffer + m_position, source, count);
  m_position += count;
  markEndReached();
  return count;
}

int64_t MemoryStorage::doTell()
{
  return isOpen() ? static_cast<int64_t>(m_position) : -1;
}

void MemoryStorage::doSeek(int64_t offset, int origin)
{
  int64_t base = 0;
  switch (origin) {
  case eBegin: base = 0; break;
  case eCurrent: base = static_cast<int64_t>(m_position); break;
  case eFromEnd: base = static_cast<int64_t>(m_size); break;
  default: m_state = eFailed; return;
  }
  const auto size = static_cast<int64_t>(m_size);
  // base > size - offset is the overflow-free form of base + offset > size. A target past the end
  // or before the start fails and keeps the position; a closed storage changes nothing.
  if (!isOpen() || (offset > 0 && base > size - offset) || base + offset < 0) {
    if (isOpen())
      m_state = eFailed;
    return;
  }
  m_position = static_cast<size_t>(base + offset);
  m_state = m_position == m_size ? eEnd : eGood;
}

} // namespace Kelo::Orbis
