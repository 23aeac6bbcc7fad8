// Writes a file of the given length whose every byte is derivable from its offset, so a test can
// check any byte of it without a copy.
#include "Pattern.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <file> <length>\n", argv[0]);
    return 2;
  }
  const size_t length = std::strtoull(argv[2], nullptr, 10);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file)
    return 1;
  std::vector<unsigned char> block(1 << 16);
  for (size_t offset = 0; offset < length; offset += block.size()) {
    const size_t count = std::min(block.size(), length - offset);
    for (size_t i = 0; i < count; ++i)
      block[i] = Kelo::Test::patternByte(offset + i);
    if (std::fwrite(block.data(), 1, count, file) != count)
      return 1;
  }
  return std::fclose(file) == 0 ? 0 : 1;
}
