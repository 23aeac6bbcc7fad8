/*
 * Tells the kernel it may drop the pages that lie wholly inside a byte range. The start is rounded
 * up and the end down to page boundaries, so no page that holds bytes outside the range is
 * affected.
 */
#include "orbis/MappedPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace Kelo::Orbis {

void releaseMappedPages(const void* begin, size_t length)
{
  static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  // With 4096-byte pages, begin 0x1800 and length 0x2000 give start 0x2000 and end 0x3000, which
  // is one page; a range inside a single page releases nothing.
  const auto end = (reinterpret_cast<uintptr_t>(begin) + length) & ~(page - 1);
  if (end > start)
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

} // namespace Kelo::Orbis
