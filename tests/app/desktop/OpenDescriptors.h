#pragma once
// How many descriptors the test process has open: a connection or lock left open shows here.

#include <filesystem>

namespace Kelo::Testing {

inline int openDescriptors()
{
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

} // namespace Kelo::Testing
