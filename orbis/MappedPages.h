#pragma once
// Hands pages of a read-only file mapping (such as a large embedded resource) back to the kernel
// once they have been used, so a single pass over a large resource does not keep it resident.
// The pages stay mapped: touching them again reads them from the file once more.

#include <cstddef>

namespace Kelo::Orbis {

// Releases the whole pages inside [begin, begin + length). Only for read-only file-backed
// memory: anonymous memory would read back as zeros.
void releaseMappedPages(const void* begin, size_t length);

} // namespace Kelo::Orbis
