#include "trellis/style/LineCounter.h"

#include <gtest/gtest.h>

#include <string>

namespace Kelo::Trellis {
namespace {

TEST(LineCounter, EveryLineBreakFormCountsOnceInAnyOrderOfQueries)
{
  const std::string text = "a\nb\r\nc\rd\r\r\ne\n";
  // Expected line of each character position, including the end.
  const int expected[] = {1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7};
  ASSERT_EQ(text.size() + 1, std::size(expected));
  const char* begin = text.data();
  const char* end = begin + text.size();

  LineCounter forward(begin, end);
  for (size_t i = 0; i <= text.size(); ++i) {
    EXPECT_EQ(forward.lineAt(begin + i), expected[i]) << "forward at " << i;
  }
  LineCounter backward(begin, end);
  for (size_t i = text.size() + 1; i-- > 0;) {
    EXPECT_EQ(backward.lineAt(begin + i), expected[i]) << "backward at " << i;
  }
  // Jumping back and forth, as a parser backing up does, never drifts.
  LineCounter jumping(begin, end);
  for (int round = 0; round < 3; ++round) {
    for (size_t i : {13u, 3u, 9u, 4u, 0u, 10u, 5u}) {
      EXPECT_EQ(jumping.lineAt(begin + i), expected[i]) << "jumping at " << i;
    }
  }
}

} // namespace
} // namespace Kelo::Trellis
