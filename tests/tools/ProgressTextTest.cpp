// The progress texts of vtr-flash: the terminal bar and the plain line, as a table.
#include "tools/vtr-flash/ProgressDisplay.h"

#include <gtest/gtest.h>

namespace Kelo::ToolTests {
namespace {

using Flash::tProgress;

// A tProgress row is {bytes sent, total bytes, seconds elapsed}. For example, 10 MB of 40 MB in 1
// s gives 10.0 MB/s and 30 MB left, which takes 3 s (0:03), and a 10-character bar at 25% holds 2
// '#'. At 0.1 MB/s, the 382.5 MB left take 3825 s, shown as 1:03:45. With zero elapsed time the
// rate is "--", and with a total of 0 the percentage is 0 and the time left is "--:--".
TEST(ProgressText, BarAndLine)
{
  struct tCase {
    tProgress progress;
    const char* bar;
    const char* line;
  };
  const tCase cases[] = {
      {{0, 383541248, 0}, "[..........]   0%  -- MB/s  --:-- left", "sent 0.0 of 383.5 MB (0%), -- MB/s, --:-- left"},
      {{10000000, 40000000, 1},
       "[##........]  25%  10.0 MB/s  0:03 left",
       "sent 10.0 of 40.0 MB (25%), 10.0 MB/s, 0:03 left"},
      {{1000000, 383541248, 10},
       "[..........]   0%  0.1 MB/s  1:03:45 left",
       "sent 1.0 of 383.5 MB (0%), 0.1 MB/s, 1:03:45 left"},
      {{383541248, 383541248, 10.25},
       "[##########] 100%  37.4 MB/s  0:00 left",
       "sent 383.5 of 383.5 MB (100%), 37.4 MB/s, 0:00 left"},
      {{5, 0, 1}, "[..........]   0%  0.0 MB/s  --:-- left", "sent 0.0 of 0.0 MB (0%), 0.0 MB/s, --:-- left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Flash::progressBarText(c.progress, 10), c.bar);
    EXPECT_EQ(Flash::progressLineText(c.progress), c.line);
  }
}

// A line is printed only when the percentage enters a tenth not yet printed, so updates at 10, 25,
// 99 and 100 print. The updates at 0, 5, 9 and 11 and the repeated 25 print nothing, and finish
// adds nothing after 100%. Since 100 bytes round to 0.0 MB, only the percentage and time left tell
// the lines apart; 90 bytes at 10 B/s gives 0:09.
TEST(ProgressText, PlainLinesOnlyAtEachTenth)
{
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  ASSERT_NE(stream, nullptr);
  {
    Flash::ProgressDisplay display(stream, false);
    for (uint64_t sent : {0, 5, 9, 10, 11, 25, 25, 99, 100})
      display.update({sent, 100, 1});
    display.finish();
  }
  // open_memstream settles text and size only on flush or close, so the stream is closed before
  // they are read, and the buffer is freed afterwards.
  std::fclose(stream);
  const std::string lines(text, size);
  std::free(text);
  EXPECT_EQ(lines, "vtr-flash: sent 0.0 of 0.0 MB (10%), 0.0 MB/s, 0:09 left\n"
                   "vtr-flash: sent 0.0 of 0.0 MB (25%), 0.0 MB/s, 0:03 left\n"
                   "vtr-flash: sent 0.0 of 0.0 MB (99%), 0.0 MB/s, 0:00 left\n"
                   "vtr-flash: sent 0.0 of 0.0 MB (100%), 0.0 MB/s, 0:00 left\n");
}

} // namespace
} // namespace Kelo::ToolTests
