#pragma once
#include <cstddef>

namespace Kelo::Test {
// A byte sequence without short periods, so a misplaced block shows.
inline unsigned char patternByte(size_t offset)
{
  return static_cast<unsigned char>((offset * 2654435761u) >> 13 ^ offset >> 16);
}
} // namespace Kelo::Test
