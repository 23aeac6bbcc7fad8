/*
 * Tests the global stylesheet-error listener registry. Every registered callback receives each
 * report, whether it comes from a parser's syntax error, a direct reportError call or
 * notifyStyleErrorListeners, until its handle is removed. Removal answers true only for a live
 * handle. A callback may remove itself while it is being notified.
 */
#include "trellis/style/StyleErrorListeners.h"
#include "trellis/style/StyleParser2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kelo::Trellis {
namespace {

TEST(StyleErrorListeners, ReportsReachEveryListenerUntilRemoved)
{
  std::vector<std::string> first;
  std::vector<std::string> second;
  uint64_t firstHandle = addStyleErrorListener([&](const std::string& text) { first.push_back(text); });
  uint64_t secondHandle = addStyleErrorListener([&](const std::string& text) { second.push_back(text); });

  StyleParser2 parser(nullptr);
  parser.processString("A { x: 1 }\n%");
  parser.reportError("skin/a.css", 7, "message");
  const std::vector<std::string> expected = {
      "Stylesheet error: :2 - PARSER ERROR at line 2: Expecting statement, whitespace or eoi",
      "Stylesheet error: skin/a.css:7 - message"};
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);

  EXPECT_TRUE(removeStyleErrorListener(firstHandle));
  // A handle that was already removed is refused with false.
  EXPECT_FALSE(removeStyleErrorListener(firstHandle));
  notifyStyleErrorListeners("later");
  EXPECT_EQ(first.size(), 2u);
  EXPECT_EQ(second.back(), "later");
  EXPECT_TRUE(removeStyleErrorListener(secondHandle));
}

TEST(StyleErrorListeners, ListenerMayRemoveItselfWhileNotified)
{
  int calls = 0;
  uint64_t handle = 0;
  handle = addStyleErrorListener([&](const std::string&) {
    ++calls;
    removeStyleErrorListener(handle);
  });
  notifyStyleErrorListeners("one");
  notifyStyleErrorListeners("two");
  EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace Kelo::Trellis
