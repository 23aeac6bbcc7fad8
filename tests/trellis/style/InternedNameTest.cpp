/*
 * Checks that equal texts intern to one shared handle, which has the same text address and hash.
 * Interning is case-sensitive, the default and empty names are one handle, and threads interning
 * the same names at once all get the same storage.
 */
#include "trellis/style/InternedName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace Kelo::Trellis {
namespace {

TEST(InternedName, EqualTextsGiveTheSameHandle)
{
  std::string built = std::string("Bu") + "tton";
  InternedName a("Button");
  InternedName b(built);
  EXPECT_EQ(a, b);
  // Equality here means the same stored string, not just equal text.
  EXPECT_EQ(&a.text(), &b.text());
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_FALSE(a == InternedName("button")); // case-sensitive
  EXPECT_EQ(a.text(), "Button");
}

TEST(InternedName, EmptyNameIsOneHandle)
{
  InternedName defaulted;
  EXPECT_TRUE(defaulted.empty());
  EXPECT_EQ(defaulted, InternedName(""));
  EXPECT_EQ(defaulted, InternedName(std::string_view()));
  EXPECT_FALSE(defaulted == InternedName(" "));
}

// Four threads intern the same 500 names in the same order. Each records the text addresses it
// gets back.
TEST(InternedName, ConcurrentInterningAgrees)
{
  constexpr int kThreads = 4;
  constexpr int kNames = 500;
  std::vector<std::vector<const std::string*>> seen(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen] {
      for (int n = 0; n < kNames; ++n) {
        seen[t].push_back(&InternedName("concurrent-" + std::to_string(n)).text());
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (int t = 1; t < kThreads; ++t) {
    // Every thread must have received the very same addresses as thread 0.
    EXPECT_EQ(seen[t], seen[0]);
  }
  std::unordered_set<const std::string*> distinct(seen[0].begin(), seen[0].end());
  // The 500 names must also stay 500 separate entries.
  EXPECT_EQ(distinct.size(), size_t(kNames));
}

} // namespace
} // namespace Kelo::Trellis
